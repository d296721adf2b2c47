/*
 * Publishes a StatusNotifierItem on the session bus and keeps it registered with the watcher.
 * start exports the object first and fails at once if that is refused, then asks asynchronously
 * for a per-process bus name. Once the name is owned, the item registers with the watcher.
 * Incoming method calls become tray events for the handlers, and property reads are answered from
 * the stored look. withdraw undoes all of this and is run again by the destructor, so it zeroes
 * each id it releases.
 */
#include "platform/linux/tray/sni_item.h"

#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "platform/linux/bus/dbus_call_result.h"
#include "platform/linux/glib/callback_guard.h"
#include "platform/linux/tray/sni_watcher.h"

namespace quillet {
namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";

// Declares every property and method the vtable serves; GDBus answers calls and reads not listed
// here with an error before on_method or on_get_property sees them.
constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

GDBusInterfaceInfo* item_interface() {
  // Parsed once and kept for the life of the process; interfaces[0] is the one interface in the
  // XML.
  static GDBusNodeInfo* const node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  return node->interfaces[0];
}

// An empty a(iiay) array, returned floating so the enclosing value or GDBus takes its reference.
GVariant* no_pixmaps() {
  return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
}

// Completion of the asynchronous register call; finish_call yields a text only when the call
// failed.
void report_registration(GObject* bus, GAsyncResult* result, gpointer) {
  // Nothing to answer to: the icon appears once a watcher accepts it.
  guard_callback("tray icon registration", [&] {
    if (auto failed = finish_call(bus, result)) {
      std::fprintf(stderr, "quillet: the notification area refused the tray icon: %s\n",
                   failed->c_str());
    }
  });
}

}  // namespace

SniItem::SniItem(GDBusConnection* bus, const SniItemLook& look, SniItemHandlers handlers,
                 Failed failed)
    : bus_(ref_object(bus)),
      look_(look),
      handlers_(std::move(handlers)),
      failed_(std::move(failed)) {
  // The serial keeps names unique within the process: the second item of process 4242 takes
  // org.kde.StatusNotifierItem-4242-2.
  static int serial = 0;
  bus_name_ =
      "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
}

Result<std::unique_ptr<SniItem>> SniItem::start(GDBusConnection* bus, const SniItemLook& look,
                                                SniItemHandlers handlers, Failed failed) {
  // Built with new because the constructor is private.
  std::unique_ptr<SniItem> item(new SniItem(bus, look, std::move(handlers), std::move(failed)));
  if (auto exported = item->export_object(); !exported.is_ok()) {
    return Result<std::unique_ptr<SniItem>>::error(exported.message());
  }
  item->own_name();
  return item;
}

SniItem::~SniItem() {
  withdraw();
}

Outcome SniItem::export_object() {
  // There is no set_property handler, since every property is read-only.
  static const GDBusInterfaceVTable vtable{on_method, on_get_property, nullptr, {}};
  GError* raw = nullptr;
  // `this` is the user data for both callbacks, so the object must be unregistered (in withdraw)
  // before the item ends.
  object_id_ = g_dbus_connection_register_object(bus_.get(), kItemPath, item_interface(), &vtable,
                                                 this, nullptr, &raw);
  GErrorPtr error(raw);
  if (object_id_ == 0) return Outcome::error("cannot export the tray icon: " + error_text(error));
  return Outcome::ok();
}

void SniItem::own_name() {
  // Owned before the watcher hears of us: it looks the name up when we register.
  naming_ = request_bus_name(bus_.get(), bus_name_, [this](Result<bool> owned) {
    if (!owned.is_ok()) return fail("cannot own the tray icon's bus name: " + owned.message());
    if (!owned.value()) return fail("the tray icon's bus name " + bus_name_ + " is taken");
    owns_name_ = true;
    watch_watcher();
  });
}

void SniItem::fail(const std::string& why) {
  // Taken out first: whoever hears it may end the item.
  auto failed = std::move(failed_);
  // A moved-from std::function has no guaranteed state, so it is cleared outright; a second
  // failure finds nothing to call.
  failed_ = nullptr;
  if (failed) failed(why);
}

void SniItem::watch_watcher() {
  // Called at once when the watcher is there already, and again whenever it comes back.
  watch_id_ = g_bus_watch_name_on_connection(
      bus_.get(), kSniWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, gpointer self) {
        guard_callback("tray watcher",
                       [&] { static_cast<SniItem*>(self)->register_with_watcher(); });
      },
      nullptr, this, nullptr);
  host_signal_id_ = g_dbus_connection_signal_subscribe(
      bus_.get(), nullptr, kSniWatcherInterface, "StatusNotifierHostRegistered", kSniWatcherPath,
      nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
         gpointer self) {
        guard_callback("tray host", [&] { static_cast<SniItem*>(self)->register_with_watcher(); });
      },
      this, nullptr);
}

void SniItem::register_with_watcher() {
  // -1 asks for the default timeout; the reply only matters for the report on standard error.
  g_dbus_connection_call(bus_.get(), kSniWatcherName, kSniWatcherPath, kSniWatcherInterface,
                         "RegisterStatusNotifierItem", g_variant_new("(s)", bus_name_.c_str()),
                         nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, report_registration,
                         nullptr);
}

void SniItem::withdraw() {
  if (host_signal_id_ != 0) g_dbus_connection_signal_unsubscribe(bus_.get(), host_signal_id_);
  if (watch_id_ != 0) g_bus_unwatch_name(watch_id_);
  if (object_id_ != 0) g_dbus_connection_unregister_object(bus_.get(), object_id_);
  // Zeroed after release so a later withdraw, as from the destructor after an explicit call,
  // releases nothing twice.
  host_signal_id_ = watch_id_ = object_id_ = 0;
  // The pending name request carries a callback that uses `this`, so it is let go here.
  naming_.reset();
  failed_ = nullptr;
  if (owns_name_) {
    owns_name_ = false;
    // Nobody waits for the answer: a bus that says nothing must not hold up the way out.
    g_dbus_connection_call(bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "ReleaseName",
                           g_variant_new("(s)", bus_name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE,
                           -1, nullptr, nullptr, nullptr);
  }
}

void SniItem::on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* method, GVariant* args, GDBusMethodInvocation* invocation,
                        gpointer self) {
  gint32 x = 0, y = 0;
  // Only the (ii) methods carry coordinates; Scroll's (is) arguments leave x and y at 0.
  if (g_variant_is_of_type(args, G_VARIANT_TYPE("(ii)"))) g_variant_get(args, "(ii)", &x, &y);
  // Answered first: what the click sets off may take a while, and the caller waits for nothing.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  guard_callback("tray icon", [&] {
    auto& handlers = static_cast<SniItem*>(self)->handlers_;
    const std::string_view name = method;
    // Each click is reported as a released button: Activate as left, SecondaryActivate as middle,
    // ContextMenu as right, which also opens the menu at the given point. Scroll is answered and
    // ignored.
    if (name == "Activate") {
      handlers.on_icon({TrayEventKind::Click, TrayButton::Left, TrayButtonState::Released});
    } else if (name == "SecondaryActivate") {
      handlers.on_icon({TrayEventKind::Click, TrayButton::Middle, TrayButtonState::Released});
    } else if (name == "ContextMenu") {
      handlers.on_icon({TrayEventKind::Click, TrayButton::Right, TrayButtonState::Released});
      handlers.on_context_menu(x, y);
    }
  });
}

GVariant* SniItem::on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                   const gchar* property, GError** error, gpointer self) {
  GVariant* value = nullptr;
  guard_callback("tray icon property",
                 [&] { value = static_cast<SniItem*>(self)->property(property); });
  // When property() gives nothing, the reader gets an UnknownProperty error instead of a null
  // reply.
  if (value == nullptr) {
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
  }
  return value;
}

GVariant* SniItem::property(const std::string& name) const {
  // Fixed values: always an active application-status item with no window.
  if (name == "Category") return g_variant_new_string("ApplicationStatus");
  if (name == "Id") return g_variant_new_string(look_.id.c_str());
  if (name == "Title") return g_variant_new_string(look_.title.c_str());
  if (name == "Status") return g_variant_new_string("Active");
  if (name == "WindowId") return g_variant_new_int32(0);
  if (name == "IconName") return g_variant_new_string(look_.icon_name.c_str());
  // GDBus takes over one reference of what it is given.
  if (name == "IconPixmap") return g_variant_ref(look_.pixmaps.get());
  if (name == "ToolTip") {
    // The tooltip is (icon name, images, title, body): no images, the stored tooltip as title and
    // an empty body.
    return g_variant_new("(s@a(iiay)ss)", look_.icon_name.c_str(), no_pixmaps(),
                         look_.tooltip.c_str(), "");
  }
  // False, so the host sends Activate on a primary click rather than treating the item as only a
  // menu.
  if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (name == "Menu") return g_variant_new_object_path(look_.menu_path.c_str());
  // Looks the item does not use get empty values rather than errors.
  if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") return no_pixmaps();
  if (name == "IconThemePath" || name == "OverlayIconName" || name == "AttentionIconName" ||
      name == "AttentionMovieName") {
    return g_variant_new_string("");
  }
  // Any other name is not a property of the item.
  return nullptr;
}

}  // namespace quillet
