/*
 * Tests MenuSlots, which builds a tray menu from TrayMenuEntry values through a MenuItemKit of
 * callbacks and passes each chosen item's entry id to a handler. The fixture's kit makes real
 * Dbusmenu items appended under the fixture's own root item. It counts separators instead of
 * making items for them, and it stores a check mark as a boolean property. Choosing is simulated
 * by sending an item the activated event. The tests follow ids through choices, marks set by id, a
 * handler that throws, and items that outlive the slots or are disposed before them.
 */
#include "platform/linux/tray/menu_slots.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libdbusmenu-glib/menuitem.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillet {
namespace {

using ::testing::ElementsAre;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// Four entries, one of them a separator, so the root gets three items: index 0 is show, 1 is
// autostart, 2 is quit.
const std::vector<TrayMenuEntry> kEntries = {
    {TrayEntryKind::Item, "show", "显示"},
    {TrayEntryKind::Separator, "", ""},
    {TrayEntryKind::CheckItem, "autostart", "开机启动", true},
    {TrayEntryKind::Item, "quit", "退出"},
};

// Dbusmenu items under a root item of the test's. `marks_choose` stands for a toolkit whose
// setting of a mark activates the item, as GTK's check items do.
class MenuSlotsTest : public ::testing::Test {
 protected:
  // The fourth member names the signal the slots listen on for a choice, here Dbusmenu's
  // item-activated signal.
  MenuItemKit kit(bool marks_choose = false) {
    return {[this] { ++separators; },
            [this](const TrayMenuEntry&) -> gpointer {
              // child_append takes the root's own reference, so the pointer returned stays valid
              // after the adopted reference is dropped at the end of this lambda.
              const auto item = adopt_object(dbusmenu_menuitem_new());
              dbusmenu_menuitem_child_append(root.get(), item.get());
              return item.get();
            },
            [marks_choose](gpointer item, bool checked) {
              dbusmenu_menuitem_property_set_bool(DBUSMENU_MENUITEM(item), "marked", checked);
              // With marks_choose, setting a mark also emits the activated signal, so the slots
              // must tell that emission apart from a user's choice.
              if (marks_choose) choose(item);
            },
            DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED};
  }

  static void choose(gpointer item) {
    dbusmenu_menuitem_handle_event(DBUSMENU_MENUITEM(item), DBUSMENU_MENUITEM_EVENT_ACTIVATED,
                                   nullptr, 0);
  }
  DbusmenuMenuitem* item(int index) const {
    return DBUSMENU_MENUITEM(g_list_nth_data(dbusmenu_menuitem_get_children(root.get()), index));
  }
  bool marked(int index) const {
    return dbusmenu_menuitem_property_get_bool(item(index), "marked") != FALSE;
  }

  GObjectPtr<DbusmenuMenuitem> root = adopt_object(dbusmenu_menuitem_new());
  int separators = 0;
  std::vector<std::string> chosen;
  TrayMenuHandler on_choose = [this](const std::string& id) { chosen.push_back(id); };
};

TEST_F(MenuSlotsTest, ChoosingAnItemHandsOnItsEntrysId) {
  const MenuSlots slots(kEntries, kit(), on_choose);
  EXPECT_EQ(separators, 1);
  ASSERT_EQ(g_list_length(dbusmenu_menuitem_get_children(root.get())), 3u);
  // The items are chosen out of order, so the recorded ids show that each item maps to its own
  // entry.
  for (const int index : {2, 0, 1}) choose(item(index));
  EXPECT_THAT(chosen, ElementsAre("quit", "show", "autostart"));
}

TEST_F(MenuSlotsTest, OnlyCheckItemsTakeTheMarkTheyAreGivenAndNobodyHearsItAsAChoice) {
  MenuSlots slots(kEntries, kit(/*marks_choose=*/true), on_choose);
  EXPECT_TRUE(marked(1)) << "the entry's own mark";
  slots.set_checked("autostart", false);
  EXPECT_FALSE(marked(1));
  // show is a plain item, so a mark asked for it by id is not applied.
  slots.set_checked("show", true);
  EXPECT_FALSE(marked(0));
  EXPECT_THAT(chosen, ::testing::IsEmpty());
  // A real choice of the check item still reaches the handler after the activations caused by
  // marks were ignored.
  choose(item(1));
  EXPECT_THAT(chosen, ElementsAre("autostart"));
}

TEST_F(MenuSlotsTest, AHandlerThatThrowsIsReportedAndTheMenuGoesOn) {
  int calls = 0;
  const MenuSlots slots(kEntries, kit(), [&](const std::string&) {
    // Only the first call throws; choosing again proves the handler is still connected after the
    // exception was reported.
    if (++calls == 1) throw std::runtime_error("autostart folder is read-only");
  });
  CaptureStderr();
  choose(item(1));
  choose(item(1));
  EXPECT_EQ(GetCapturedStderr(), "quillet: tray menu: autostart folder is read-only\n");
  EXPECT_EQ(calls, 2);
}

TEST_F(MenuSlotsTest, ItemsOutlivingTheSlotsChooseNothingAndTheMenuMayGoFirst) {
  auto slots = std::make_unique<MenuSlots>(kEntries, kit(), on_choose);
  // An extra reference keeps item 0 alive after both the root and the slots are gone.
  const auto kept = ref_object(item(0));
  // The menu lets its items go before the slots do, as a GTK menu destroyed first does.
  root.reset();
  slots.reset();
  // Activating an item whose slots have been destroyed must reach no handler.
  choose(kept.get());
  EXPECT_THAT(chosen, ::testing::IsEmpty());
}

TEST_F(MenuSlotsTest, ItemsDisposedWithTheirMenuLeaveTheSlotsNothingToComplainAbout) {
  auto slots = std::make_unique<MenuSlots>(kEntries, kit(), on_choose);
  // Disposing takes an item's handlers away while the slots still hold it, as the exported
  // menu's root does to its children at quit.
  for (int index = 0; index < 3; ++index) g_object_run_dispose(G_OBJECT(item(index)));
  // Disposing already cleared the items' signal handlers, so destroying the slots finds those
  // connections gone and must write nothing.
  CaptureStderr();
  slots.reset();
  EXPECT_EQ(GetCapturedStderr(), "");
}

}  // namespace
}  // namespace quillet
