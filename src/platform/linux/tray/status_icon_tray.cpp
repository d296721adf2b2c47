/*
 * Shows the icon with GtkStatusIcon and turns its button events into the tray's click events. show
 * builds the menu, makes the icon from the largest pixbuf and connects both button signals to
 * on_button. button maps each event and opens the menu on a right release. remove only hides the
 * icon; the destructor also disconnects the handlers.
 */
#include "platform/linux/tray/status_icon_tray.h"

#include <optional>

#include "platform/linux/glib/callback_guard.h"

// GtkStatusIcon is deprecated in GTK 3, yet it is the toolkit's only XEmbed tray icon.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace quillet {
namespace {

// GDK numbers buttons 1 to 3 as left, middle and right; any other, such as 8, gives nothing, and
// the event is ignored.
std::optional<TrayButton> button_of(guint number) {
  switch (number) {
    case 1:
      return TrayButton::Left;
    case 2:
      return TrayButton::Middle;
    case 3:
      return TrayButton::Right;
    default:
      return std::nullopt;
  }
}

}  // namespace

StatusIconTray::StatusIconTray(GList* icons) : icons_(icons) {}

StatusIconTray::~StatusIconTray() {
  remove();
  if (icon_) {
    // Disconnected so that no later event calls on_button with this object's pointer.
    g_signal_handler_disconnect(icon_.get(), press_handler_);
    g_signal_handler_disconnect(icon_.get(), release_handler_);
  }
}

Outcome StatusIconTray::show(const TrayIconLook& icon, TrayMenuHandler on_menu,
                             TrayIconHandler on_icon) {
  // The list runs from small to large, so the last pixbuf is the largest.
  GList* largest = g_list_last(icons_);
  if (largest == nullptr) return Outcome::error("the program holds no application icon");
  menu_ = std::make_unique<TrayGtkMenu>(icon.menu, std::move(on_menu));
  on_icon_ = std::move(on_icon);
  // The tray scales the image down to the size it gives the icon.
  icon_ = adopt_object(gtk_status_icon_new_from_pixbuf(GDK_PIXBUF(largest->data)));
  gtk_status_icon_set_name(icon_.get(), icon.id.c_str());
  gtk_status_icon_set_title(icon_.get(), icon.title.c_str());
  gtk_status_icon_set_tooltip_text(icon_.get(), icon.tooltip.c_str());
  press_handler_ = g_signal_connect(icon_.get(), "button-press-event", G_CALLBACK(on_button), this);
  release_handler_ =
      g_signal_connect(icon_.get(), "button-release-event", G_CALLBACK(on_button), this);
  gtk_status_icon_set_visible(icon_.get(), TRUE);
  return Outcome::ok();
}

void StatusIconTray::set_checked(const std::string& id, bool checked) {
  if (menu_) menu_->set_checked(id, checked);
}

void StatusIconTray::remove() {
  if (menu_) menu_->close();
  if (!icon_) return;
  gtk_status_icon_set_visible(icon_.get(), FALSE);
  // Flushed so the hide reaches the X server at once.
  gdk_display_flush(gdk_display_get_default());
}

gboolean StatusIconTray::on_button(GtkStatusIcon*, GdkEventButton* event, gpointer self) {
  guard_callback("tray icon", [&] { static_cast<StatusIconTray*>(self)->button(*event); });
  // Handled here: the toolkit's own left-click and menu signals stay quiet.
  return TRUE;
}

// For a double click GDK sends two GDK_BUTTON_PRESS events before GDK_2BUTTON_PRESS, so the
// handler hears two presses and then a double click.
void StatusIconTray::button(const GdkEventButton& event) {
  const auto which = button_of(event.button);
  if (!which) return;
  switch (event.type) {
    case GDK_BUTTON_PRESS:
      on_icon_({TrayEventKind::Click, *which, TrayButtonState::Pressed});
      break;
    case GDK_2BUTTON_PRESS:
      on_icon_({TrayEventKind::DoubleClick, *which, TrayButtonState::Pressed});
      break;
    case GDK_BUTTON_RELEASE:
      on_icon_({TrayEventKind::Click, *which, TrayButtonState::Released});
      if (*which == TrayButton::Right) {
        // The coordinates are relative to event.window. menu_ is set here, since show made it
        // before connecting the signals.
        menu_->popup_at(event.window, static_cast<int>(event.x), static_cast<int>(event.y));
      }
      break;
    default:
      break;
  }
}

}  // namespace quillet

G_GNUC_END_IGNORE_DEPRECATIONS
