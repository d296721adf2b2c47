#include "platform/linux/gtk_shell.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <list>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/linux/gtk_app_window.h"
#include "platform/linux/page_scheme.h"
#include "platform/linux/window_icon.h"

namespace quillet {
namespace {

constexpr const char* kReadyHandler = "quilletReady";

// Defines the window's label before the page's first script, read-only for the page.
std::string label_script(const std::string& label) {
  return "Object.defineProperty(window,'__QUILLET__',{value:Object.freeze({label:" +
         nlohmann::json(label).dump() + "})});";
}

class GtkShell final : public WebViewShell {
 public:
  GtkShell(const PageAssets& page, std::span<const EmbeddedFile> icons)
      : icons_(load_icon_list(icons)), trace_startup_(std::getenv("QUILLET_STARTUP_TRACE")) {
    // An ephemeral store keeps WebKit from writing folders of its own under the user's home.
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
    context_ = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    register_page_scheme(context_, page);
    settings_ = webkit_settings_new_with_settings(
        "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER,
        "enable-page-cache", FALSE, "enable-developer-extras", FALSE, nullptr);
    if (icons_ != nullptr) gtk_window_set_default_icon_list(icons_);
  }

  ~GtkShell() override {
    g_list_free_full(icons_, g_object_unref);
    g_object_unref(settings_);
    g_object_unref(context_);
  }

  int run(std::function<void()> on_ready) override {
    on_ready_ = std::move(on_ready);
    g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer self) -> gboolean {
          auto* shell = static_cast<GtkShell*>(self);
          auto ready = std::move(shell->on_ready_);
          if (ready) ready();
          return G_SOURCE_REMOVE;
        },
        this, nullptr);
    running_ = true;
    gtk_main();
    running_ = false;
    return exit_code_;
  }

  Result<Window*> create_window(const WindowSpec& spec) override {
    WebKitWebView* view = new_web_view(spec.label);
    if (view == nullptr) return Result<Window*>::error("could not create the web view");
    auto& window = windows_.emplace_back(spec, view, icons_, handler_);
    const std::string uri = std::string(kPageScheme) + "://" + kPageHost + "/" + spec.page;
    webkit_web_view_load_uri(view, uri.c_str());
    if (spec.visible) (void)window.show();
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

  bool request_exit(int code) override {
    if (!running_) return false;
    exit_code_ = code;
    gtk_main_quit();
    return true;
  }

 private:
  WebKitWebView* new_web_view(const std::string& label) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    const char* allowed[] = {"quillet://localhost/*", nullptr};
    WebKitUserScript* script =
        webkit_user_script_new(label_script(label).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    if (trace_startup_) {
      g_signal_connect_data(
          content, (std::string("script-message-received::") + kReadyHandler).c_str(),
          G_CALLBACK(on_page_ready), g_strdup(label.c_str()),
          [](gpointer data, GClosure*) { g_free(data); }, GConnectFlags(0));
      webkit_user_content_manager_register_script_message_handler(content, kReadyHandler);
    }

    // Views after the first share its web process: one renderer for both windows.
    GObject* view = first_view_ == nullptr
                        ? G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                                "user-content-manager", content, "settings",
                                                settings_, nullptr))
                        : G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", first_view_,
                                                "user-content-manager", content, "settings",
                                                settings_, nullptr));
    g_object_unref(content);
    if (first_view_ == nullptr) first_view_ = WEBKIT_WEB_VIEW(view);
    return WEBKIT_WEB_VIEW(view);
  }

  static void on_page_ready(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer label) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stderr, "quillet-trace: page-ready %s %.3f\n", static_cast<const char*>(label),
                 static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6);
  }

  GList* icons_;
  bool trace_startup_;
  WebKitWebContext* context_ = nullptr;
  WebKitSettings* settings_ = nullptr;
  WebKitWebView* first_view_ = nullptr;
  std::list<GtkAppWindow> windows_;  // stable addresses
  WindowEventHandler handler_;
  std::function<void()> on_ready_;
  bool running_ = false;
  int exit_code_ = 0;
};

}  // namespace

Result<std::unique_ptr<WebViewShell>> make_gtk_shell(const PageAssets& page,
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
