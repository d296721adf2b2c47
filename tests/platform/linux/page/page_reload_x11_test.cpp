// A page that loads itself again, against the real shell: events wait for the new document.
#include "platform/linux/x11_fixture.h"

#include "platform/linux/page/page_origin.h"

namespace quillet::x11test {
namespace {

// In the page's own world from the start of every new document: the page's ready call and the
// test's event, in the order the page sees them.
constexpr const char* kRecorder = R"js(
  window.__seen = [];
  addEventListener('message', (e) => {
    const d = e.data;
    if (e.source !== window || !d) return;
    if (d.quillet === 'call' && d.cmd === 'page.ready') window.__seen.push('ready');
    if (d.quillet === 'event' && d.event === 'after-reload') window.__seen.push('event');
  });)js";

class PageReloadX11 : public LiveProgram {
 protected:
  void SetUp() override {
    connect_application(*app_);
    content_ = webkit_web_view_get_user_content_manager(view("main"));
    const char* allowed[] = {kPageUriPattern.data(), nullptr};
    recorder_ =
        webkit_user_script_new(kRecorder, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr);
    webkit_user_content_manager_add_script(content_, recorder_);
  }
  void TearDown() override {
    webkit_user_content_manager_remove_script(content_, recorder_);
    webkit_user_script_unref(recorder_);
  }

  WebKitUserContentManager* content_ = nullptr;
  WebKitUserScript* recorder_ = nullptr;
};

TEST_F(PageReloadX11, AnEventSentWhileTheNewDocumentStartsWaitsUntilItIsReady) {
  const struct {
    const char* name;
    std::function<void()> reload;
  } cases[] = {
      {"the page reloads itself",
       [] { run_in_page(view("main"), "setTimeout(() => location.reload(), 0); return 'ok';"); }},
      {"the page navigates to its own document",
       [] {
         run_in_page(view("main"),
                     "setTimeout(() => location.assign(location.href), 0); return 'ok';");
       }},
      {"the host reloads the view", [] { webkit_web_view_reload(view("main")); }},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(app_->events.is_ready("main")) << c.name;
    // Sent the moment the new document replaces the old one, long before its script runs; the
    // shell's own handler saw that moment first.
    bool sent = false;
    const gulong watch =
        g_signal_connect(view("main"), "load-changed",
                         G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent stage, gpointer sent) {
                           if (stage != WEBKIT_LOAD_COMMITTED || *static_cast<bool*>(sent)) return;
                           *static_cast<bool*>(sent) = true;
                           app_->events.emit_to("main", "after-reload", "1");
                         }),
                         &sent);
    c.reload();
    const bool committed = spin_until([&] { return sent; }, kHang);
    g_signal_handler_disconnect(view("main"), watch);
    ASSERT_TRUE(committed) << c.name;
    ASSERT_TRUE(spin_until([] { return app_->events.is_ready("main"); }, kHang)) << c.name;
    // Lost events never come: what the page saw once both are in, or by the deadline.
    std::string seen;
    spin_until(
        [&] {
          seen = run_in_page(view("main"), "return JSON.stringify(window.__seen || null);");
          return seen.find("ready") != seen.npos && seen.find("event") != seen.npos;
        },
        kHang);
    EXPECT_EQ(seen, R"(["ready","event"])") << c.name;
  }
}

}  // namespace
}  // namespace quillet::x11test
