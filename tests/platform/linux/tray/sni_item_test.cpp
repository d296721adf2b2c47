/*
 * Tests that an SniItemLook copied before its original is destroyed keeps its pixmaps, while an
 * SniItem started from the original serves them over D-Bus. `one_pixmap` builds the image.
 * `read_property` reads a property as a second connection on the bus would, through an
 * asynchronous Properties.Get that spin_until turns to completion. The test compares what the item
 * serves, and later what the copy holds, with the expected image.
 */
#include "platform/linux/tray/sni_item.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/linux/private_bus.h"
#include "platform/linux/spin_until.h"

namespace quillet {
namespace {

using namespace std::chrono_literals;

// One 1x1 opaque red image, floating as sni_pixmaps' result is.
GVariant* one_pixmap() {
  const guchar argb[] = {255, 255, 0, 0};
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
  g_variant_builder_add(&builder, "(ii@ay)", 1, 1,
                        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb, sizeof(argb), 1));
  return g_variant_builder_end(&builder);
}

// The item's property as another program on the bus reads it; null when no answer came.
GVariantPtr read_property(GDBusConnection* reader, const char* owner, const char* property) {
  GVariantPtr value;
  bool answered = false;
  // The callback receives only one pointer, so both out-parameters travel together in this stack
  // struct while the spin below waits.
  struct Wait {
    GVariantPtr* value;
    bool* answered;
  } wait{&value, &answered};
  g_dbus_connection_call(
      reader, owner, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", "org.kde.StatusNotifierItem", property), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* w = static_cast<Wait*>(data);
        const GVariantPtr reply(
            g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr));
        // A failed call leaves value null but still sets answered, so the caller gets null rather
        // than a timeout.
        if (reply) {
          GVariant* inner = nullptr;
          // The v format yields a new reference to the inner value, which value then owns.
          g_variant_get(reply.get(), "(v)", &inner);
          w->value->reset(inner);
        }
        *w->answered = true;
      },
      &wait);
  EXPECT_TRUE(testing::spin_until([&] { return answered; }, 30s));
  return value;
}

TEST(SniItem, ACopiedLookKeepsItsPixmapsWhicheverHolderGoesFirst) {
  testing::PrivateBus bus;
  const auto item_bus = bus.connect();
  const auto reader = bus.connect();
  auto given = std::make_unique<SniItemLook>(SniItemLook{
      "quillet", "Quillet", "今天的任务", "quillet", sink_variant(one_pixmap()), "/MenuBar"});
  // Copied before the original goes; the checks below show the copy's pixmaps stay valid after the
  // original and then the item are destroyed.
  const SniItemLook kept = *given;
  auto item = SniItem::start(item_bus.get(), *given, {[](const TrayIconEvent&) {}, [](int, int) {}},
                             [](const std::string&) {});
  ASSERT_TRUE(item.is_ok()) << item.message();
  // The look the item was started with goes first, then the item itself.
  given.reset();
  const GVariantPtr served =
      read_property(reader.get(), g_dbus_connection_get_unique_name(item_bus.get()), "IconPixmap");
  ASSERT_TRUE(served);
  EXPECT_TRUE(g_variant_equal(served.get(), kept.pixmaps.get()));
  item.value().reset();
  const GVariantRef expected = sink_variant(one_pixmap());
  // Compared with a freshly built image, since served was read before the item went away.
  EXPECT_TRUE(g_variant_equal(kept.pixmaps.get(), expected.get()));
}

}  // namespace
}  // namespace quillet
