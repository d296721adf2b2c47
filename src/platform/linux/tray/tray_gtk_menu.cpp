/*
 * Holds the icon's menu as a GtkMenu. The kit that popup_items binds to it lets MenuSlots append a
 * separator or a labelled item for each entry, set check marks and listen on activate. popup_at
 * and close open and shut the menu.
 */
#include "platform/linux/tray/tray_gtk_menu.h"

namespace quillet {
namespace {

// Makes the entries' items in `menu`, which holds them.
MenuItemKit popup_items(GtkWidget* menu) {
  return {
      [menu] { gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new()); },
      [menu](const TrayMenuEntry& entry) -> gpointer {
        // Only check items get a GtkCheckMenuItem, the only kind the check setter can cast to.
        GtkWidget* item = entry.kind == TrayEntryKind::CheckItem
                              ? gtk_check_menu_item_new_with_label(entry.text.c_str())
                              : gtk_menu_item_new_with_label(entry.text.c_str());
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
        return item;
      },
      [](gpointer item, bool checked) {
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), checked);
      },
      "activate",
  };
}

}  // namespace

TrayGtkMenu::TrayGtkMenu(const std::vector<TrayMenuEntry>& entries, TrayMenuHandler on_choose)
    : menu_(static_cast<GtkWidget*>(g_object_ref_sink(gtk_menu_new()))),
      slots_(entries, popup_items(menu_.get()), std::move(on_choose)) {
  // New widgets start hidden, so everything the slots appended is shown at once.
  gtk_widget_show_all(menu_.get());
}

TrayGtkMenu::~TrayGtkMenu() {
  gtk_widget_destroy(menu_.get());
}

void TrayGtkMenu::set_checked(const std::string& id, bool checked) {
  slots_.set_checked(id, checked);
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

}  // namespace quillet
