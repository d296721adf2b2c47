/*
 * Tests OwnedPtr and CountedRef with a plain struct whose add_ref and unref only count, so each
 * test can read how many references are held and how many releases happened. OwnedPtr must call
 * unref once when it leaves scope, normally or through an exception. CountedRef must take a
 * reference per copy and none per move, and it must give back its old one on assignment.
 */
#include "base/owned_ptr.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <utility>

namespace quillet {
namespace {

// A C library's counted object, as far as its owners can tell.
struct Counted {
  // Starts at 1, the creator's reference: a Ref built from the raw pointer takes it over without
  // calling add_ref, so one release brings it to 0.
  int refs = 1;
  int released = 0;
};

Counted* add_ref(Counted* object) {
  ++object->refs;
  return object;
}

void unref(Counted* object) {
  --object->refs;
  ++object->released;
}

using Ref = CountedRef<Counted, add_ref, unref>;
using Owned = OwnedPtr<Counted, unref>;

TEST(OwnedPtr, ReleasesOnceOnEveryWayOutOfTheScope) {
  Counted returned, thrown;
  { const Owned held(&returned); }
  try {
    const Owned held(&thrown);
    throw std::runtime_error("append failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(returned.released, 1);
  EXPECT_EQ(thrown.released, 1);
}

TEST(CountedRef, EachCopyHoldsAReferenceOfItsOwnAndGivesItBackOnce) {
  Counted object;
  auto original = std::make_unique<Ref>(&object);
  Ref copy = *original;
  EXPECT_EQ(object.refs, 2);
  original.reset();
  EXPECT_EQ(object.refs, 1) << "the copy still holds it";
  EXPECT_EQ(copy.get(), &object);
  Ref moved = std::move(copy);
  EXPECT_EQ(object.refs, 1) << "moving takes no reference";
  // A moved-from Ref holds nothing and tests false.
  EXPECT_FALSE(copy);
  moved = Ref();
  EXPECT_EQ(object.refs, 0);
  EXPECT_EQ(object.released, 2);
}

TEST(CountedRef, AssigningGivesBackWhatTheTargetHeldAndKeepsItselfOnSelfAssignment) {
  Counted kept, replaced;
  Ref target(&replaced);
  const Ref source(&kept);
  target = source;
  EXPECT_EQ(replaced.refs, 0);
  EXPECT_EQ(kept.refs, 2);
  auto& same = target;
  // Self-assignment leaves the count at 2 and the pointer in place.
  target = same;
  EXPECT_EQ(kept.refs, 2);
  EXPECT_EQ(target.get(), &kept);
}

}  // namespace
}  // namespace quillet
