#include "platform/linux/tray/sni_menu.h"

#include <libdbusmenu-glib/client.h>
#include <libdbusmenu-glib/menuitem.h>

#include "platform/linux/glib/callback_guard.h"

namespace quillet {
namespace {

int toggle_state(bool checked) {
  return checked ? DBUSMENU_MENUITEM_TOGGLE_STATE_CHECKED
                 : DBUSMENU_MENUITEM_TOGGLE_STATE_UNCHECKED;
}

}  // namespace

SniMenu::SniMenu(const char* object_path, const std::vector<TrayMenuEntry>& entries,
                 TrayMenuHandler on_choose)
    : server_(adopt_object(dbusmenu_server_new(object_path))),
      root_(adopt_object(dbusmenu_menuitem_new())),
      on_choose_(std::move(on_choose)) {
  for (const auto& entry : entries) {
    auto item = adopt_object(dbusmenu_menuitem_new());
    if (entry.kind == TrayEntryKind::Separator) {
      dbusmenu_menuitem_property_set(item.get(), DBUSMENU_MENUITEM_PROP_TYPE,
                                     DBUSMENU_CLIENT_TYPES_SEPARATOR);
    } else {
      dbusmenu_menuitem_property_set(item.get(), DBUSMENU_MENUITEM_PROP_LABEL, entry.text.c_str());
      dbusmenu_menuitem_property_set_bool(item.get(), DBUSMENU_MENUITEM_PROP_ENABLED, TRUE);
      if (entry.kind == TrayEntryKind::CheckItem) {
        dbusmenu_menuitem_property_set(item.get(), DBUSMENU_MENUITEM_PROP_TOGGLE_TYPE,
                                       DBUSMENU_MENUITEM_TOGGLE_CHECK);
        dbusmenu_menuitem_property_set_int(item.get(), DBUSMENU_MENUITEM_PROP_TOGGLE_STATE,
                                           toggle_state(entry.checked));
      }
      auto& slot = slots_.emplace_back(new Slot{this, entry.id, item.get()});
      slot->handler = g_signal_connect(item.get(), DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
                                       G_CALLBACK(on_activated), slot.get());
    }
    dbusmenu_menuitem_child_append(root_.get(), item.get());
  }
  dbusmenu_server_set_root(server_.get(), root_.get());
}

SniMenu::~SniMenu() {
  for (const auto& slot : slots_) g_signal_handler_disconnect(slot->item, slot->handler);
}

void SniMenu::set_checked(const std::string& id, bool checked) {
  for (const auto& slot : slots_) {
    if (slot->id == id) {
      dbusmenu_menuitem_property_set_int(slot->item, DBUSMENU_MENUITEM_PROP_TOGGLE_STATE,
                                         toggle_state(checked));
    }
  }
}

void SniMenu::on_activated(DbusmenuMenuitem*, guint, gpointer data) {
  guard_callback("tray menu", [&] {
    auto* slot = static_cast<Slot*>(data);
    slot->owner->on_choose_(slot->id);
  });
}

}  // namespace quillet
