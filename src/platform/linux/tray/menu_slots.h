#pragma once

#include <glib-object.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/glib/gobject_ptr.h"
#include "platform/tray_backend.h"

namespace quillet {

// How one kind of menu makes its items; the menu holds (and lays out) what these make.
struct MenuItemKit {
  std::function<void()> add_separator;
  // Appends the item for an entry that is not a separator, as a check item when it is one, and
  // returns it (a GObject).
  std::function<gpointer(const TrayMenuEntry& entry)> add_item;
  // Shows or clears a check item's mark.
  std::function<void(gpointer item, bool checked)> set_mark;
  // The item's signal for the user choosing it.
  const char* chosen_signal = nullptr;
};

// What the tray's menus share, whichever toolkit draws them: each entry's item is tied to its id,
// and choosing it hands the id to the handler; a check item shows only the mark it is given, never
// one the toolkit toggled by itself.
class MenuSlots {
 public:
  MenuSlots(const std::vector<TrayMenuEntry>& entries, const MenuItemKit& kit,
            TrayMenuHandler on_choose);

  // Sets the mark of the check items with `id`; nobody hears of it as a choice.
  void set_checked(const std::string& id, bool checked);

 private:
  // Disconnects from its item when it goes, however the menu ends (or fails to be made).
  struct Slot {
    Slot(MenuSlots* owner, const TrayMenuEntry& entry, gpointer item);
    ~Slot();
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

    MenuSlots* owner;
    std::string id;
    bool checkable;
    GObjectPtr<GObject> item;  // held: the menu may let its items go first
    gulong handler = 0;
  };
  static void on_chosen(GClosure* closure, GValue*, guint, const GValue*, gpointer, gpointer);
  void mark(const Slot& slot, bool checked);

  std::function<void(gpointer item, bool checked)> set_mark_;
  TrayMenuHandler on_choose_;
  std::vector<std::unique_ptr<Slot>> slots_;
};

}  // namespace quillet
