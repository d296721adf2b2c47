#include "platform/linux/linux_platform.h"

#include <X11/Xlib.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <list>
#include <memory>
#include <string>
#include <utility>

#include "platform/linux/glib/callback_guard.h"
#include "platform/linux/glib/gobject_ptr.h"
#include "platform/linux/window/gtk_app_window.h"
#include "platform/linux/page/page_call.h"
#include "platform/linux/page/page_origin.h"
#include "platform/linux/page/page_scheme.h"
#include "platform/linux/page/page_web_view.h"
#include "platform/linux/window/window_icon.h"

namespace quillet {
namespace {

// The status of a start that failed before the program could run.
constexpr int kStartUpFailed = 1;

class GtkShell final : public WebViewShell {
 public:
  GtkShell(const PageSource& page, std::span<const EmbeddedFile> icons)
      : icons_(load_icon_list(icons)),
        // An ephemeral store keeps WebKit from writing folders of its own under the user's home.
        context_(adopt_object(webkit_web_context_new_with_website_data_manager(
            adopt_object(webkit_website_data_manager_new_ephemeral()).get()))),
        settings_(adopt_object(webkit_settings_new_with_settings(
            "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER,
            "enable-page-cache", FALSE, "enable-developer-extras", FALSE, nullptr))) {
    webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    register_page_scheme(context_.get(), page);
    if (!icons_.empty()) gtk_window_set_default_icon_list(icons_.get());
  }

  int run(std::function<void()> on_ready) override {
    on_ready_ = std::move(on_ready);
    g_idle_add_full(G_PRIORITY_HIGH, start, this, nullptr);
    running_ = true;
    gtk_main();
    running_ = false;
    return exit_code_;
  }

  Result<Window*> create_window(const WindowConfig& window_config) override {
    WebKitWebView* view =
        new_page_view(context_.get(), settings_.get(), first_view(), window_config.label);
    auto& window = windows_.emplace_back(window_config, view, icons_.get(), handler_);
    // Connected once the window exists, so that a call knows where it came from.
    listen_for_page_calls(view, window, page_handler_);
    const std::string uri = kPageOrigin.data() + window_config.page;
    webkit_web_view_load_uri(view, uri.c_str());
    if (window_config.visible) (void)window.show();
    return static_cast<Window*>(&window);
  }

  Window* find_window(std::string_view label) override {
    for (auto& window : windows_) {
      if (window.label() == label) return &window;
    }
    return nullptr;
  }

  void set_window_event_handler(WindowEventHandler handler) override {
    handler_ = std::move(handler);
  }

  void set_page_call_handler(PageCallHandler handler) override {
    page_handler_ = std::move(handler);
  }

  bool request_exit(int code) override {
    if (!running_) return false;
    exit_code_ = code;
    gtk_main_quit();
    return true;
  }

 private:
  static gboolean start(gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    guard_callback(
        "start-up",
        [&] {
          auto ready = std::move(shell->on_ready_);
          if (ready) ready();
        },
        // A start that broke off halfway leaves no program worth running.
        [&](const std::string&) { shell->request_exit(kStartUpFailed); });
    return G_SOURCE_REMOVE;
  }

  // Views after the first share its web process: one renderer for both windows.
  WebKitWebView* first_view() const {
    return windows_.empty() ? nullptr : windows_.front().web_view();
  }

  ObjectList icons_;
  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<WebKitSettings> settings_;
  WindowEventHandler handler_;
  PageCallHandler page_handler_;
  std::list<GtkAppWindow> windows_;  // stable addresses; destroyed before what they use
  std::function<void()> on_ready_;
  bool running_ = false;
  int exit_code_ = 0;
};

}  // namespace

Result<std::unique_ptr<WebViewShell>> make_gtk_shell(const PageSource& page,
                                                     std::span<const EmbeddedFile> icons) {
  // The hover watcher queries X from a thread of its own.
  XInitThreads();
  // Wayland sessions run us through XWayland: keep-above, input shapes and key grabs need X.
  gdk_set_allowed_backends("x11");
  g_set_prgname("quillet");
  g_set_application_name("Quillet");
  if (!gtk_init_check(nullptr, nullptr)) {
    return Result<std::unique_ptr<WebViewShell>>::error("cannot open the display");
  }
  return std::unique_ptr<WebViewShell>(new GtkShell(page, icons));
}

}  // namespace quillet
