/*
 * Cuts WebKit's context menu down to its editing entries each time it opens.
 * keep_context_menu_to_editing connects a handler that calls keep_editing_entries and suppresses
 * the menu when nothing is left. Items to drop, both non-editing entries and separators, are
 * gathered in one pass and removed afterwards.
 */
#include "platform/linux/page/context_menu_policy.h"

#include "platform/linux/glib/callback_guard.h"

namespace quillet {
namespace {

bool is_editing(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
      return true;
    default:
      return false;
  }
}

bool is_separator(WebKitContextMenuItem* item) {
  return webkit_context_menu_item_is_separator(item) != FALSE;
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                         gpointer) {
  gboolean suppressed = TRUE;
  // Starts as suppressed, so a throw inside the guard shows no menu; returning TRUE from
  // "context-menu" keeps WebKit from showing it.
  guard_callback("context menu", [&] { suppressed = keep_editing_entries(menu) ? FALSE : TRUE; });
  return suppressed;
}

}  // namespace

bool keep_editing_entries(WebKitContextMenu* menu) {
  // Collected first: removing an item while walking the list would invalidate the walk.
  GList* doomed = nullptr;
  bool after_entry = false;
  WebKitContextMenuItem* pending_separator = nullptr;
  for (GList* node = webkit_context_menu_get_items(menu); node != nullptr; node = node->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(node->data);
    // A separator survives only after an entry and only as the first of a run, and it stays
    // pending until a later entry confirms it. Copy, separator, separator, Back, Paste keeps Copy,
    // the first separator and Paste.
    if (is_separator(item)) {
      if (after_entry && pending_separator == nullptr) {
        pending_separator = item;
      } else {
        doomed = g_list_prepend(doomed, item);
      }
    } else if (is_editing(webkit_context_menu_item_get_stock_action(item))) {
      pending_separator = nullptr;
      after_entry = true;
    } else {
      doomed = g_list_prepend(doomed, item);
    }
  }
  // A separator still pending here has no entry after it, so it is dropped too.
  if (pending_separator != nullptr) doomed = g_list_prepend(doomed, pending_separator);
  for (GList* node = doomed; node != nullptr; node = node->next)
    webkit_context_menu_remove(menu, WEBKIT_CONTEXT_MENU_ITEM(node->data));
  g_list_free(doomed);
  // Counted after the removals: zero means only non-editing items and separators were offered.
  return webkit_context_menu_get_n_items(menu) > 0;
}

void keep_context_menu_to_editing(WebKitWebView* view) {
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

}  // namespace quillet
