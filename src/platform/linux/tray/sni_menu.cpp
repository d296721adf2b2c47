/*
 * Builds the dbusmenu tree a SniMenu serves. exported_items binds four things to the root item and
 * passes them to MenuSlots with the entries and the handler: a separator maker, an entry maker
 * that returns the new item, a check setter, and the signal a chosen item emits. The server is
 * then given that root as its tree.
 */
#include "platform/linux/tray/sni_menu.h"

#include <libdbusmenu-glib/client.h>
#include <libdbusmenu-glib/menuitem.h>

namespace quillet {
namespace {

// Makes the entries' items as children of `root`.
MenuItemKit exported_items(DbusmenuMenuitem* root) {
  return {
      [root] {
        const auto item = adopt_object(dbusmenu_menuitem_new());
        // A separator carries no label; only its type property tells a client to draw a line.
        dbusmenu_menuitem_property_set(item.get(), DBUSMENU_MENUITEM_PROP_TYPE,
                                       DBUSMENU_CLIENT_TYPES_SEPARATOR);
        dbusmenu_menuitem_child_append(root, item.get());
      },
      [root](const TrayMenuEntry& entry) -> gpointer {
        const auto item = adopt_object(dbusmenu_menuitem_new());
        dbusmenu_menuitem_property_set(item.get(), DBUSMENU_MENUITEM_PROP_LABEL,
                                       entry.text.c_str());
        // Each entry is made enabled, and nothing here ever disables one.
        dbusmenu_menuitem_property_set_bool(item.get(), DBUSMENU_MENUITEM_PROP_ENABLED, TRUE);
        if (entry.kind == TrayEntryKind::CheckItem) {
          dbusmenu_menuitem_property_set(item.get(), DBUSMENU_MENUITEM_PROP_TOGGLE_TYPE,
                                         DBUSMENU_MENUITEM_TOGGLE_CHECK);
        }
        // The root holds the item from here on.
        dbusmenu_menuitem_child_append(root, item.get());
        return item.get();
      },
      [](gpointer item, bool checked) {
        // The cast expects a pointer that the entry maker above returned.
        dbusmenu_menuitem_property_set_int(DBUSMENU_MENUITEM(item),
                                           DBUSMENU_MENUITEM_PROP_TOGGLE_STATE,
                                           checked ? DBUSMENU_MENUITEM_TOGGLE_STATE_CHECKED
                                                   : DBUSMENU_MENUITEM_TOGGLE_STATE_UNCHECKED);
      },
      DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
  };
}

}  // namespace

SniMenu::SniMenu(const char* object_path, const std::vector<TrayMenuEntry>& entries,
                 TrayMenuHandler on_choose)
    : server_(adopt_object(dbusmenu_server_new(object_path))),
      root_(adopt_object(dbusmenu_menuitem_new())),
      slots_(entries, exported_items(root_.get()), std::move(on_choose)) {
  dbusmenu_server_set_root(server_.get(), root_.get());
}

void SniMenu::set_checked(const std::string& id, bool checked) {
  slots_.set_checked(id, checked);
}

}  // namespace quillet
