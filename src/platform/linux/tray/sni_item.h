#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>

#include "base/outcome.h"
#include "platform/linux/bus/bus_call.h"
#include "platform/linux/glib/gobject_ptr.h"
#include "platform/tray_backend.h"

namespace quillet {

// What the item shows; `pixmaps` is an a(iiay) value (A,R,G,B bytes). A copy holds the value as
// long as the original does.
struct SniItemLook {
  std::string id;
  std::string title;
  std::string tooltip;
  std::string icon_name;
  GVariantRef pixmaps;
  std::string menu_path;
};

struct SniItemHandlers {
  TrayIconHandler on_icon;
  // The notification area asks for the menu at screen coordinates.
  std::function<void(int x, int y)> on_context_menu;
};

// Our org.kde.StatusNotifierItem on the session bus under a name of its own, registered with
// the watcher each time the watcher appears or a host registers with it.
class SniItem {
 public:
  // Why the item cannot be shown after all.
  using Failed = std::function<void(const std::string& why)>;

  // Exports the item, fails when that is refused, and asks for its name: `failed` hears later on
  // the event-loop thread when the name is refused, and may end the item.
  static Result<std::unique_ptr<SniItem>> start(GDBusConnection* bus, const SniItemLook& look,
                                                SniItemHandlers handlers, Failed failed);
  ~SniItem();
  SniItem(const SniItem&) = delete;
  SniItem& operator=(const SniItem&) = delete;

  // Gives the name back and takes the object off the bus, so the watcher drops the item.
  void withdraw();

 private:
  SniItem(GDBusConnection* bus, const SniItemLook& look, SniItemHandlers handlers, Failed failed);
  Outcome export_object();
  void own_name();
  void fail(const std::string& why);
  void watch_watcher();
  void register_with_watcher();

  static void on_method(GDBusConnection*, const gchar* sender, const gchar* path,
                        const gchar* interface, const gchar* method, GVariant* args,
                        GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* on_get_property(GDBusConnection*, const gchar* sender, const gchar* path,
                                   const gchar* interface, const gchar* property, GError** error,
                                   gpointer self);
  GVariant* property(const std::string& name) const;

  GObjectPtr<GDBusConnection> bus_;
  SniItemLook look_;
  SniItemHandlers handlers_;
  Failed failed_;
  std::string bus_name_;
  std::unique_ptr<BusCall> naming_;
  guint object_id_ = 0;
  guint watch_id_ = 0;
  guint host_signal_id_ = 0;
  bool owns_name_ = false;
};

}  // namespace quillet
