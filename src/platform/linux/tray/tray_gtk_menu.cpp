#include "platform/linux/tray/tray_gtk_menu.h"

#include "platform/linux/glib/callback_guard.h"

namespace quillet {

TrayGtkMenu::TrayGtkMenu(const std::vector<TrayMenuEntry>& entries, TrayMenuHandler on_choose)
    : menu_(static_cast<GtkWidget*>(g_object_ref_sink(gtk_menu_new()))),
      on_choose_(std::move(on_choose)) {
  for (const auto& entry : entries) {
    GtkWidget* item = nullptr;
    switch (entry.kind) {
      case TrayEntryKind::Separator:
        gtk_menu_shell_append(GTK_MENU_SHELL(menu_.get()), gtk_separator_menu_item_new());
        continue;
      case TrayEntryKind::CheckItem:
        item = gtk_check_menu_item_new_with_label(entry.text.c_str());
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), entry.checked);
        break;
      case TrayEntryKind::Item:
        item = gtk_menu_item_new_with_label(entry.text.c_str());
        break;
    }
    auto& slot = slots_.emplace_back(new Slot{this, entry.id, item});
    slot->handler = g_signal_connect(item, "activate", G_CALLBACK(on_activate), slot.get());
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_.get()), item);
  }
  gtk_widget_show_all(menu_.get());
}

TrayGtkMenu::~TrayGtkMenu() {
  for (const auto& slot : slots_) g_signal_handler_disconnect(slot->item, slot->handler);
  gtk_widget_destroy(menu_.get());
}

void TrayGtkMenu::set_checked(const std::string& id, bool checked) {
  for (const auto& slot : slots_) {
    if (slot->id != id || !GTK_IS_CHECK_MENU_ITEM(slot->item)) continue;
    // Setting the mark activates the item in GTK; that is not the user choosing it.
    g_signal_handler_block(slot->item, slot->handler);
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(slot->item), checked);
    g_signal_handler_unblock(slot->item, slot->handler);
  }
}

void TrayGtkMenu::popup_at(GdkWindow* window, int x, int y) {
  const GdkRectangle at{x, y, 1, 1};
  g_object_set(menu_.get(), "anchor-hints",
               GDK_ANCHOR_FLIP_Y | GDK_ANCHOR_SLIDE | GDK_ANCHOR_RESIZE, nullptr);
  gtk_menu_popup_at_rect(GTK_MENU(menu_.get()), window, &at, GDK_GRAVITY_NORTH_WEST,
                         GDK_GRAVITY_SOUTH_WEST, nullptr);
}

void TrayGtkMenu::close() {
  gtk_menu_popdown(GTK_MENU(menu_.get()));
}

void TrayGtkMenu::on_activate(GtkMenuItem*, gpointer data) {
  guard_callback("tray menu", [&] {
    auto* slot = static_cast<Slot*>(data);
    slot->owner->on_choose_(slot->id);
  });
}

}  // namespace quillet
