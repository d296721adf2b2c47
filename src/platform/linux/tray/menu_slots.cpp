#include "platform/linux/tray/menu_slots.h"

#include "platform/linux/glib/callback_guard.h"

namespace quillet {

MenuSlots::Slot::Slot(MenuSlots* owner, const TrayMenuEntry& entry, gpointer item)
    : owner(owner),
      id(entry.id),
      checkable(entry.kind == TrayEntryKind::CheckItem),
      item(ref_object(G_OBJECT(item))) {}

MenuSlots::Slot::~Slot() {
  // An item disposed with its menu (the exported menu's root takes its children down) has lost
  // its handlers already, though our reference keeps it alive.
  if (handler != 0 && g_signal_handler_is_connected(item.get(), handler)) {
    g_signal_handler_disconnect(item.get(), handler);
  }
}

MenuSlots::MenuSlots(const std::vector<TrayMenuEntry>& entries, const MenuItemKit& kit,
                     TrayMenuHandler on_choose)
    : set_mark_(kit.set_mark), on_choose_(std::move(on_choose)) {
  for (const auto& entry : entries) {
    if (entry.kind == TrayEntryKind::Separator) {
      kit.add_separator();
      continue;
    }
    auto& slot = *slots_.emplace_back(std::make_unique<Slot>(this, entry, kit.add_item(entry)));
    // A closure of our own: the toolkits' "chosen" signals differ in their arguments, and the
    // slot is all that is needed.
    GClosure* closure = g_closure_new_simple(sizeof(GClosure), &slot);
    g_closure_set_marshal(closure, on_chosen);
    slot.handler = g_signal_connect_closure(slot.item.get(), kit.chosen_signal, closure, FALSE);
    if (slot.checkable) mark(slot, entry.checked);
  }
}

void MenuSlots::set_checked(const std::string& id, bool checked) {
  for (const auto& slot : slots_) {
    if (slot->id == id && slot->checkable) mark(*slot, checked);
  }
}

void MenuSlots::mark(const Slot& slot, bool checked) {
  // Setting the mark activates the item in GTK; that is not the user choosing it.
  g_signal_handler_block(slot.item.get(), slot.handler);
  set_mark_(slot.item.get(), checked);
  g_signal_handler_unblock(slot.item.get(), slot.handler);
}

void MenuSlots::on_chosen(GClosure* closure, GValue*, guint, const GValue*, gpointer, gpointer) {
  guard_callback("tray menu", [&] {
    const auto* slot = static_cast<const Slot*>(closure->data);
    slot->owner->on_choose_(slot->id);
  });
}

}  // namespace quillet
