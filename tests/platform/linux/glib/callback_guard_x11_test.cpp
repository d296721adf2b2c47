// Failures of the program's own code inside GTK and WebKit callbacks, against the real shell:
// reported and answered, and the program goes on.
#include "platform/linux/x11_fixture.h"

#include <gmock/gmock.h>

#include <stdexcept>

namespace quillet::x11test {
namespace {

using ::testing::HasSubstr;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// Each test swaps in handlers of its own, so TearDown reconnects the application to put the
// program's normal handlers back for the next test.
class CallbackGuardX11 : public LiveProgram {
 protected:
  void TearDown() override { connect_application(*app_); }
};

TEST_F(CallbackGuardX11, APageCallHandlerThatThrowsAnswersTheCallAndTheProgramGoesOn) {
  const struct {
    const char* name;
    PageCallHandler handler;
    const char* logged;
    nlohmann::json reply;
  } cases[] = {
      {"throws before answering",
       [](Window&, const std::string&, PageReply) { throw std::runtime_error("handler broke"); },
       "quillet: page call: handler broke\n",
       {{"ok", false}, {"error", "host error: handler broke"}}},
      {"throws something else",
       [](Window&, const std::string&, PageReply) { throw 7; },
       "quillet: page call: unknown error\n",
       {{"ok", false}, {"error", "host error: unknown error"}}},
      {"throws after answering",
       [](Window&, const std::string&, PageReply reply) {
         // Answering first means the reply has already gone out, so the later throw is only
         // logged; the expected reply for this row is the resolved one, not an error.
         reply.resolve("\"answered\"");
         throw std::runtime_error("too late");
       },
       "quillet: page call: too late\n",
       {{"ok", true}, {"value", "answered"}}},
  };
  // All three rows use the same page and command, so each row's reply and log come from its own
  // handler alone.
  for (const auto& c : cases) {
    shell_->set_page_call_handler(c.handler);
    CaptureStderr();
    auto reply = reply_of(view("main"), "window.label", "{}");
    const std::string log = GetCapturedStderr();
    // These two keys differ on every call, since the page script picks a random id, so they are
    // dropped before the rest is compared.
    reply.erase("quillet");
    reply.erase("id");
    EXPECT_EQ(reply, c.reply) << c.name;
    // Checked as a substring, so other output captured during the round trip does not fail the
    // row.
    EXPECT_THAT(log, HasSubstr(c.logged)) << c.name;
  }
  // Restores the normal handler; the call that follows shows the program still answers after three
  // failing handlers.
  connect_application(*app_);
  const auto after = reply_of(view("main"), "window.label", "{}");
  EXPECT_EQ(after.value("value", ""), "main") << after;
}

TEST_F(CallbackGuardX11, AWindowEventHandlerThatThrowsLeavesTheCloseCancelled) {
  ASSERT_TRUE(window("main").show().is_ok());
  int calls = 0;
  // Only CloseRequested throws, so other events from showing the window pass quietly and calls
  // counts close requests alone.
  shell_->set_window_event_handler([&](Window&, WindowEvent event) {
    if (event != WindowEvent::CloseRequested) return;
    ++calls;
    throw std::runtime_error("event rules broke");
  });
  GdkEvent* close = gdk_event_new(GDK_DELETE);
  // gdk_event_free drops the event's reference to its window, hence the extra reference taken
  // here.
  close->any.window = GDK_WINDOW(g_object_ref(gdk("main")));
  CaptureStderr();
  gtk_main_do_event(close);
  const std::string log = GetCapturedStderr();
  gdk_event_free(close);
  EXPECT_EQ(calls, 1);
  EXPECT_THAT(log, HasSubstr("quillet: close request: event rules broke\n"));
  // Still realized and still visible: the throw leaves the close cancelled, and nothing else acted
  // on the request.
  EXPECT_TRUE(gtk_widget_get_realized(GTK_WIDGET(window("main").gtk_window())));
  EXPECT_TRUE(window("main").is_visible().value()) << "nothing decided to hide it";
}

TEST_F(CallbackGuardX11, AStartThatThrowsEndsTheLoopWithAFailureStatus) {
  // Should the failure escape, the loop would never be asked to end; this ends it instead.
  const guint backstop = g_timeout_add_seconds(
      10, [](gpointer) { return gboolean(!shell_->request_exit(99)); }, nullptr);
  CaptureStderr();
  // The start body throws inside run. The backstop set up just above asks for exit status 99 every
  // ten seconds until request_exit accepts, so a status of 1 shows the guard itself ended the
  // loop.
  const int status = shell_->run([] { throw std::runtime_error("no windows today"); });
  const std::string log = GetCapturedStderr();
  // Removed at once so the backstop cannot fire later, during another test.
  g_source_remove(backstop);
  EXPECT_EQ(status, 1);
  EXPECT_THAT(log, HasSubstr("quillet: start-up: no windows today\n"));
  const auto after = reply_of(view("entry"), "window.label", "{}");
  EXPECT_EQ(after.value("value", ""), "entry") << "the pages still answer";
}

}  // namespace
}  // namespace quillet::x11test
