#pragma once

#include <functional>

namespace quillet {

enum class CopyClaim {
  Claimed,        // this copy is the only one, or nothing can tell (the platform said why)
  HeldByAnother,  // another copy of the program runs for this user
  Unanswered,     // not known yet after the platform's short wait; the final answer follows
};

using CopyClaimAnswer = std::function<void(CopyClaim claim)>;

// The mark that one copy of the program runs in the user's session. Event-loop thread only.
class SingleCopyLock {
 public:
  virtual ~SingleCopyLock() = default;
  // Takes the mark for this process until it ends; asking again after a success succeeds.
  // `answered` runs on the event-loop thread, at once or later, never after the lock is gone: once
  // with Claimed or HeldByAnother, perhaps after Unanswered when the platform cannot tell soon.
  virtual void claim(CopyClaimAnswer answered) = 0;
};

}  // namespace quillet
