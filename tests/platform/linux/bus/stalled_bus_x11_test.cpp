// The program's bus-facing parts on a session bus that has hung, beside the live windows and
// pages: while the one-copy claim, the tray's choice and the keys' choice wait for the bus, the
// page still answers, and each choice is made within its own bounded time.
#include "platform/linux/x11_fixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "fakes/fake_hotkey_backend.h"
#include "platform/linux/bus_round_trip.h"
#include "platform/linux/hotkeys/hotkey_choice.h"
#include "platform/linux/private_bus.h"
#include "platform/linux/bus/session_bus_name.h"
#include "platform/linux/tray/tray_choice.h"

namespace quillet::x11test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

constexpr auto kDeadline = 30s;
const KeyCombination kQuick{kHotkeyControl | kHotkeyShift, "Space", "Ctrl+Shift+Space"};

// The names owned on `bus` that start with `prefix`.
std::vector<std::string> names_on(GDBusConnection* bus, const std::string& prefix) {
  std::vector<std::string> found;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames",
      nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, static_cast<gint>(kDeadline / 1ms),
      nullptr, nullptr);
  if (reply == nullptr) return {"<no answer>"};
  GVariantIter* names = nullptr;
  g_variant_get(reply, "(as)", &names);
  const gchar* name = nullptr;
  while (g_variant_iter_next(names, "&s", &name)) {
    if (std::string(name).rfind(prefix, 0) == 0) found.emplace_back(name);
  }
  g_variant_iter_free(names);
  g_variant_unref(reply);
  return found;
}

class StalledBusX11 : public LiveProgram {};

TEST_F(StalledBusX11, WhileTheBusSaysNothingThePageAnswersAndTheTrayAndKeysFallBack) {
  testing::PrivateBus bus;
  auto ours = bus.connect();
  auto looker = bus.connect();
  auto x_grab = std::make_unique<testing::FakeHotkeyBackend>();
  auto& x = *x_grab;
  bus.pause();
  ::testing::internal::CaptureStderr();
  // Built and asked as the program's start-up does, on a bus that takes calls and answers none.
  SessionBusName name(ours.get(), "com.quillhaus.app", {}, {200ms, 60s});
  auto tray = make_linux_tray(icon_files(), ours.get(), 300ms);
  ChosenHotkeys keys(std::move(x_grab), std::make_unique<SessionBus>(ours.get()),
                     "com.quillhaus.app", {{"show_quick_entry", kQuick, "Quick entry"}}, 300ms);
  std::vector<CopyClaim> answers;
  name.claim([&](CopyClaim claim) { answers.push_back(claim); });
  const auto shown = tray->show(
      {"main-tray", "Quillet", "Quillet", {}}, [](const std::string&) {},
      [](const TrayIconEvent&) {});
  const auto grabbed = keys.grab(kQuick);

  const std::string title = run_in_page(view("main"), "return document.title;");
  const bool claim_still_open = std::count(answers.begin(), answers.end(), CopyClaim::Claimed) == 0;
  const bool decided =
      spin_until([&] { return !answers.empty() && !x.attempts.empty(); }, kDeadline);
  bus.resume();
  // Whatever the bus now says late about the tray is heard and must not put up an item. Past the
  // tray's own wait, a round trip for each step a late answer could set off (the bus's readiness,
  // the probe for a host it starts, the name an item would take) before the names are listed.
  bool late_heard = testing::outlast(300ms);
  for (int step = 0; step < 3 && late_heard; ++step) {
    late_heard = testing::bus_round_trip(ours.get(), kDeadline);
  }
  const auto items = names_on(looker.get(), "org.kde.StatusNotifierItem-");
  tray->remove();
  const std::string said = ::testing::internal::GetCapturedStderr();

  EXPECT_TRUE(shown.is_ok()) << shown.message();
  EXPECT_TRUE(grabbed.is_ok()) << grabbed.message();
  EXPECT_EQ(title, "Quillet");
  EXPECT_TRUE(claim_still_open) << "the page answered while the bus said nothing";
  ASSERT_TRUE(decided) << said;
  ASSERT_TRUE(late_heard);
  EXPECT_THAT(answers, ::testing::Contains(CopyClaim::Unanswered));
  EXPECT_THAT(x.attempts, ElementsAre("Ctrl+Shift+Space"));
  EXPECT_THAT(items, ::testing::IsEmpty()) << "the icon docked instead of waiting for the watcher";
  EXPECT_THAT(said, HasSubstr("no desktop portal offers global shortcuts"));
}

}  // namespace
}  // namespace quillet::x11test
