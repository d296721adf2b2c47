#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/outcome.h"

namespace quillet {

enum class TrayEntryKind { Item, CheckItem, Separator };

// One line of the icon's menu. Items are always enabled and carry no accelerator.
struct TrayMenuEntry {
  TrayEntryKind kind = TrayEntryKind::Item;
  std::string id;  // empty for a separator
  std::string text;
  bool checked = false;  // check items only
  friend bool operator==(const TrayMenuEntry&, const TrayMenuEntry&) = default;
};

// What happened under the pointer on the icon.
enum class TrayEventKind { Click, DoubleClick, PointerEntered, PointerMoved, PointerLeft };
enum class TrayButton { Left, Right, Middle };
enum class TrayButtonState { Pressed, Released };

struct TrayIconEvent {
  TrayEventKind kind = TrayEventKind::Click;
  // Meaningful for clicks and double clicks only.
  TrayButton button = TrayButton::Left;
  TrayButtonState state = TrayButtonState::Released;
};

// The icon as the core describes it; the image is the application's own icon, which the
// platform holds.
struct TrayIconLook {
  std::string id;
  std::string title;
  std::string tooltip;
  std::vector<TrayMenuEntry> menu;
};

// Both run on the event-loop thread. The menu handler gets the id of the chosen entry; the
// platform has not changed any check mark by itself.
using TrayMenuHandler = std::function<void(const std::string& id)>;
using TrayIconHandler = std::function<void(const TrayIconEvent& event)>;

// An icon in the desktop's notification area with a menu that opens on a right click.
// Event-loop thread only.
class TrayBackend {
 public:
  virtual ~TrayBackend() = default;
  // Puts the icon up; fails when the icon or its menu cannot be created. Called once.
  virtual Outcome show(const TrayIconLook& icon, TrayMenuHandler on_menu,
                       TrayIconHandler on_icon) = 0;
  // Sets the mark of the check item `id` as the menu shows it.
  virtual void set_checked(const std::string& id, bool checked) = 0;
  // Takes the icon out of the notification area; nothing happens on the icon afterwards.
  virtual void remove() = 0;
};

}  // namespace quillet
