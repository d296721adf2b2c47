/*
 * Tests the reference-owning wrappers. adopt_object takes over a reference the caller already
 * holds, ref_object adds a reference, and each gives its own reference back once when destroyed.
 * ObjectList holds one reference per element and releases them all with the list. A moved-from
 * list is left empty, and assigning into a list releases what it held before. Watched detects the
 * last release through a GObject weak pointer.
 */
#include "platform/linux/glib/gobject_ptr.h"

#include <gtest/gtest.h>

#include <utility>

namespace quillet {
namespace {

// An object that reports when its last reference is gone.
struct Watched {
  // g_object_new returns one reference, which the tests hand to adopt_object; alive starts equal
  // to object, and GObject clears it when the object is finalized.
  Watched() : object(G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr))), alive(object) {
    g_object_add_weak_pointer(object, &alive);
  }
  GObject* object;
  gpointer alive;
};

TEST(GObjectPtr, AdoptedAndAddedReferencesAreEachGivenBackOnce) {
  Watched w;
  {
    auto adopted = adopt_object(w.object);
    {
      auto added = ref_object(w.object);
      // One reference from g_object_new, now adopted, plus the one ref_object added.
      EXPECT_EQ(w.object->ref_count, 2u);
    }
    EXPECT_NE(w.alive, nullptr) << "the adopted reference still holds it";
  }
  EXPECT_EQ(w.alive, nullptr);
}

TEST(ObjectList, ReleasesEveryElementOnceWithTheList) {
  Watched first, second;
  {
    ObjectList list;
    list.append(adopt_object(first.object));
    list.append(adopt_object(second.object));
    EXPECT_EQ(g_list_length(list.get()), 2u);
    ObjectList moved = std::move(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(g_list_length(moved.get()), 2u);
    EXPECT_NE(first.alive, nullptr);
  }
  EXPECT_EQ(first.alive, nullptr);
  EXPECT_EQ(second.alive, nullptr);
}

TEST(ObjectList, AssigningReleasesWhatTheTargetHeld) {
  Watched kept, replaced;
  ObjectList target;
  target.append(adopt_object(replaced.object));
  {
    ObjectList source;
    source.append(adopt_object(kept.object));
    // The move assignment must release replaced's only reference, while kept's reference now lives
    // in target.
    target = std::move(source);
  }
  EXPECT_EQ(replaced.alive, nullptr);
  EXPECT_NE(kept.alive, nullptr);
}

}  // namespace
}  // namespace quillet
