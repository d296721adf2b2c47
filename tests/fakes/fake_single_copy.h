#pragma once

#include <functional>

#include "platform/single_copy.h"

namespace quillet::testing {

// Answers what the test sets, at once, or holds the answer for the test to give; counts the claims.
class FakeSingleCopyLock final : public SingleCopyLock {
 public:
  void claim(CopyClaimAnswer answered) override {
    ++claims;
    if (on_claim) on_claim();
    if (hold) {
      held = std::move(answered);
      return;
    }
    answered(answer);
  }

  CopyClaim answer = CopyClaim::Claimed;
  bool hold = false;
  CopyClaimAnswer held;
  int claims = 0;
  std::function<void()> on_claim;
};

}  // namespace quillet::testing
