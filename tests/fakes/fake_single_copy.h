#pragma once

#include <functional>

#include "platform/single_copy.h"

namespace quillet::testing {

// Answers what the test sets; counts the claims.
class FakeSingleCopyLock final : public SingleCopyLock {
 public:
  CopyClaim claim() override {
    ++claims;
    if (on_claim) on_claim();
    return answer;
  }

  CopyClaim answer = CopyClaim::Claimed;
  int claims = 0;
  std::function<void()> on_claim;
};

}  // namespace quillet::testing
