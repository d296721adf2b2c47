#include "platform/linux/net/keyring_secret_store.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>

#include "fakes/wait_for.h"
#include "platform/linux/private_bus.h"
#include "store/store_fixture.h"

namespace quillet {
namespace {

// libsecret reaches the keyring through the process's session bus, which GIO opens once from
// DBUS_SESSION_BUS_ADDRESS: each test here runs in a process of its own (as ctest runs them),
// and points it at a bus of the test's own before anything opens it, so the user's keyring is
// never touched.
class KeyringTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("DBUS_SESSION_BUS_ADDRESS", bus_.address().c_str(), 1); }
  void TearDown() override {
    // Drops libsecret's hold on the bus before the bus goes.
    secret_service_disconnect();
  }

  // A keyring daemon on the test's bus, unlocked with a password of its own, in a home of its
  // own; ready once it owns the Secret Service's name.
  void start_keyring() {
    const auto home = dir_.path() / "home";
    const auto runtime = dir_.path() / "run";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    keyring_.emplace(
        std::vector<std::string>{"sh", "-c",
                                 "echo started; exec gnome-keyring-daemon --foreground --unlock "
                                 "--components=secrets >/dev/null 2>&1 <<EOF\nkeyring\nEOF"},
        std::vector<std::pair<std::string, std::string>>{
            {"HOME", home.string()},
            {"XDG_RUNTIME_DIR", runtime.string()},
            {"DBUS_SESSION_BUS_ADDRESS", bus_.address()}});
    auto watcher = bus_.connect();
    ASSERT_TRUE(testing::wait_for([&] {
      GVariant* reply = g_dbus_connection_call_sync(
          watcher.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
          "NameHasOwner", g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"),
          G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
      gboolean owned = FALSE;
      if (reply) {
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
      }
      return owned == TRUE;
    })) << "the keyring did not start";
  }

  testing::TempDir dir_;
  testing::PrivateBus bus_{testing::PrivateBus::NoActivation{dir_.path() / "bus.conf"}};
  std::optional<testing::ChildProcess> keyring_;
};

TEST_F(KeyringTest, StoresLooksUpReplacesAndForgetsThePassword) {
  start_keyring();
  auto secrets = make_keyring_secret_store();
  const std::string server = "https://dav.example.org/";
  ASSERT_TRUE(secrets->store(server, "ming", "s3cret \"pass\"").is_ok());
  auto found = secrets->lookup(server, "ming");
  ASSERT_TRUE(found.is_ok()) << found.message();
  EXPECT_EQ(found.value(), "s3cret \"pass\"");
  // Another account of the same server has none.
  EXPECT_EQ(secrets->lookup(server, "hong").value(), std::nullopt);

  ASSERT_TRUE(secrets->store(server, "ming", "新密码").is_ok());
  EXPECT_EQ(secrets->lookup(server, "ming").value(), "新密码");

  ASSERT_TRUE(secrets->store("http://127.0.0.1:5232/", "other", "x").is_ok());
  ASSERT_TRUE(secrets->forget_all().is_ok());
  EXPECT_EQ(secrets->lookup(server, "ming").value(), std::nullopt);
  EXPECT_EQ(secrets->lookup("http://127.0.0.1:5232/", "other").value(), std::nullopt);
}

TEST_F(KeyringTest, WithoutAKeyringNothingIsStoredAndTheErrorSaysSo) {
  auto secrets = make_keyring_secret_store();
  const auto stored = secrets->store("https://dav.example.org/", "ming", "s3cret");
  ASSERT_FALSE(stored.is_ok());
  EXPECT_TRUE(stored.message().starts_with("no keyring")) << stored.message();
  EXPECT_EQ(stored.message().find("s3cret"), std::string::npos);
  EXPECT_FALSE(secrets->lookup("https://dav.example.org/", "ming").is_ok());
}

}  // namespace
}  // namespace quillet
