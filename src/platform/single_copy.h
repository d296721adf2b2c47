#pragma once

namespace quillet {

enum class CopyClaim {
  Claimed,        // this copy is the only one, or nothing can tell (the platform said why)
  HeldByAnother,  // another copy of the program runs for this user
};

// The mark that one copy of the program runs in the user's session. Event-loop thread only.
class SingleCopyLock {
 public:
  virtual ~SingleCopyLock() = default;
  // Takes the mark for this process until it ends; asking again after a success succeeds.
  virtual CopyClaim claim() = 0;
};

}  // namespace quillet
