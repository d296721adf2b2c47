// The page's resource requests as WebKit makes them, on a web context of the test's own.
#include "platform/linux/x11_fixture.h"

#include <gmock/gmock.h>

#include <stdexcept>

#include "platform/linux/page/page_scheme.h"

namespace quillet::x11test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Scripted by path: two documents, one path that throws, and nothing for any other path, so every
// way a request can end is reachable.
class ScriptedPage final : public PageSource {
 public:
  std::optional<PageResponse> find(std::string_view path) const override {
    if (path == "/") return PageResponse{"text/html", "<title>served</title>"};
    if (path == "/again") return PageResponse{"text/html", "<title>served again</title>"};
    // Lets the test see how a throw from find becomes a load error and a logged line.
    if (path == "/broken") throw std::runtime_error("the archive is damaged");
    return std::nullopt;
  }
};

// finished is set by WEBKIT_LOAD_FINISHED, which also arrives after a failed load.
struct LoadOutcome {
  bool finished = false;
  std::string error;  // empty when the document loaded
};

// Both handlers are connected before the load and disconnected after it, so the local outcome is
// not written once load returns. A load that never finishes leaves finished false after kHang.
LoadOutcome load(WebKitWebView* view, const char* uri) {
  LoadOutcome outcome;
  const gulong failed = g_signal_connect(
      view, "load-failed",
      G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, char*, GError* error, gpointer out) {
        static_cast<LoadOutcome*>(out)->error = error->message;
        return gboolean(TRUE);  // no error page
      }),
      &outcome);
  const gulong changed = g_signal_connect(
      view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent stage, gpointer out) {
        if (stage == WEBKIT_LOAD_FINISHED) static_cast<LoadOutcome*>(out)->finished = true;
      }),
      &outcome);
  webkit_web_view_load_uri(view, uri);
  spin_until([&] { return outcome.finished; }, kHang);
  g_signal_handler_disconnect(view, failed);
  g_signal_handler_disconnect(view, changed);
  return outcome;
}

class PageSchemeX11 : public LiveProgram {};

TEST_F(PageSchemeX11, ServesItsOwnHostAndAnswersEveryOtherRequestWithAnError) {
  // Static, so it outlives everything the test builds on it.
  static const ScriptedPage page;
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  register_page_scheme(context, page);
  auto* view = WEBKIT_WEB_VIEW(
      g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr)));
  ASSERT_EQ(load(view, "quillet://localhost/").error, "");
  EXPECT_EQ(run_in_page(view, "return document.title;"), "served");
  const struct {
    const char* uri;
    const char* error;
    const char* logged;  // empty: nothing to report, the request was simply not ours
  } failures[] = {
      {"quillet://localhost/missing", "not found: /missing", ""},
      {"quillet://elsewhere/", "not found: quillet://elsewhere/", ""},
      {"quillet://localhost/broken",
       "cannot serve quillet://localhost/broken: the archive is damaged",
       "quillet: page request: the archive is damaged\n"},
  };
  for (const auto& c : failures) {
    ::testing::internal::CaptureStderr();
    const LoadOutcome outcome = load(view, c.uri);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(outcome.finished) << c.uri;
    EXPECT_EQ(outcome.error, c.error) << c.uri;
    // An empty logged entry means no "quillet: " line may appear at all.
    if (*c.logged == '\0') {
      EXPECT_THAT(log, Not(HasSubstr("quillet: "))) << c.uri;
    } else {
      EXPECT_THAT(log, HasSubstr(c.logged)) << c.uri;
    }
  }
  // Still served after a request that failed inside the program.
  EXPECT_EQ(load(view, "quillet://localhost/again").error, "");
  EXPECT_EQ(run_in_page(view, "return document.title;"), "served again");
  g_object_unref(view);
  g_object_unref(context);
}

}  // namespace
}  // namespace quillet::x11test
