/*
 * Checks keep_editing_entries on menus built from WebKit stock actions: which entries survive, how
 * separators are tidied, and whether the menu should still be shown. menu_of and actions_of
 * convert between action lists and menus, with the no-action value marking a separator, so each
 * case compares plain vectors.
 */
#include "platform/linux/page/context_menu_policy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillet {
namespace {

// NO_ACTION serves only as a marker: menu_of never builds a stock item from it, and actions_of
// returns it for every separator.
constexpr auto kSeparator = WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION;

// Builds a menu from stock actions, kSeparator standing for a separator.
WebKitContextMenu* menu_of(const std::vector<WebKitContextMenuAction>& actions) {
  WebKitContextMenu* menu = webkit_context_menu_new();
  for (const auto action : actions) {
    webkit_context_menu_append(menu, action == kSeparator
                                         ? webkit_context_menu_item_new_separator()
                                         : webkit_context_menu_item_new_from_stock_action(action));
  }
  return menu;
}

// Reads the menu after filtering, turning each item back into its stock action or into kSeparator.
// The item list is only walked here, not freed.
std::vector<WebKitContextMenuAction> actions_of(WebKitContextMenu* menu) {
  std::vector<WebKitContextMenuAction> actions;
  for (GList* node = webkit_context_menu_get_items(menu); node != nullptr; node = node->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(node->data);
    actions.push_back(webkit_context_menu_item_is_separator(item)
                          ? kSeparator
                          : webkit_context_menu_item_get_stock_action(item));
  }
  return actions;
}

// Trace of case three: dropping RELOAD and INSPECT_ELEMENT leaves sep COPY sep sep SELECT_ALL sep.
// The separators at both ends go and the pair in the middle collapses to one, giving COPY sep
// SELECT_ALL.
TEST(ContextMenuPolicy, KeepsEditingEntriesAndTidiesTheSeparators) {
  struct Case {
    std::string what;
    std::vector<WebKitContextMenuAction> given, kept;
    bool shown;
  };
  const std::vector<Case> cases = {
      {"a page's menu: nothing left",
       {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
        WEBKIT_CONTEXT_MENU_ACTION_STOP, WEBKIT_CONTEXT_MENU_ACTION_RELOAD, kSeparator,
        WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT},
       {},
       false},
      {"an input's menu keeps its editing entries",
       {WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY,
        WEBKIT_CONTEXT_MENU_ACTION_PASTE, WEBKIT_CONTEXT_MENU_ACTION_DELETE, kSeparator,
        WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, kSeparator, WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS,
        WEBKIT_CONTEXT_MENU_ACTION_UNICODE},
       {WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY,
        WEBKIT_CONTEXT_MENU_ACTION_PASTE, WEBKIT_CONTEXT_MENU_ACTION_DELETE, kSeparator,
        WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, kSeparator, WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS,
        WEBKIT_CONTEXT_MENU_ACTION_UNICODE},
       true},
      {"separators at the ends and twice in a row go, one between entries stays",
       {kSeparator, WEBKIT_CONTEXT_MENU_ACTION_COPY, kSeparator, WEBKIT_CONTEXT_MENU_ACTION_RELOAD,
        kSeparator, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, kSeparator,
        WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT},
       {WEBKIT_CONTEXT_MENU_ACTION_COPY, kSeparator, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL},
       true},
      {"an empty menu stays unshown", {}, {}, false},
  };
  for (const auto& c : cases) {
    WebKitContextMenu* menu = menu_of(c.given);
    // The return value says whether anything is left to show; for an empty result it is false.
    EXPECT_EQ(keep_editing_entries(menu), c.shown) << c.what;
    EXPECT_EQ(actions_of(menu), c.kept) << c.what;
    // Released in each pass so that no menu outlives its case.
    g_object_unref(menu);
  }
}

}  // namespace
}  // namespace quillet
