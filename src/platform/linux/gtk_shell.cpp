/*
 * Builds the GTK and WebKit side of the program. One ephemeral web context and one settings object
 * are created up front; each window gets its own user content manager carrying a label script and
 * a bridge script, and views after the first join the first view's process. Windows and their
 * PageSource signal data live in std::list, so the addresses handed to GTK callbacks stay put. A
 * page call is checked for origin, type and a ready handler, then passed on with a PageReply that
 * answers the page at most once. run() enters gtk_main and fires the ready callback from a
 * high-priority idle source once the loop turns; request_exit only quits a loop that is running.
 */
#include "platform/linux/gtk_shell.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <list>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "platform/linux/gtk_app_window.h"
#include "platform/linux/page_bridge_script.h"
#include "platform/linux/page_scheme.h"
#include "platform/linux/window_icon.h"

namespace quillet {
namespace {

constexpr const char* kPageOrigin = "quillet://localhost/";

// Defines the window's label before the page's first script, read-only for the page.
std::string label_script(const std::string& label) {
  // dump() yields a quoted, escaped JavaScript string, so the label "main" gives {label:"main"};
  // defineProperty without writable or configurable, plus the frozen object, leaves the value
  // unchangeable from the page.
  return "Object.defineProperty(window,'__QUILLET__',{value:Object.freeze({label:" +
         nlohmann::json(label).dump() + "})});";
}

class GtkShell final : public WebViewShell {
 public:
  GtkShell(const PageSource& page, std::span<const EmbeddedFile> icons)
      : icons_(load_icon_list(icons)) {
    // An ephemeral store keeps WebKit from writing folders of its own under the user's home.
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
    // The context holds the data manager, so the local reference is dropped at once.
    context_ = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    // Must happen before any view loads, since create_window loads every page through this scheme.
    register_page_scheme(context_, page);
    // One settings object passed to every view: no GPU compositing, no back-forward page cache, no
    // inspector.
    settings_ = webkit_settings_new_with_settings(
        "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER,
        "enable-page-cache", FALSE, "enable-developer-extras", FALSE, nullptr);
    // icons_ is null when no icon loaded; the GTK default icon is then left as it was.
    if (icons_ != nullptr) gtk_window_set_default_icon_list(icons_);
  }

  ~GtkShell() override {
    g_list_free_full(icons_, g_object_unref);
    g_object_unref(settings_);
    g_object_unref(context_);
  }

  // The idle source fires only after gtk_main has started, so on_ready sees running_ true and may
  // call request_exit. The result is the code given to request_exit, or 0 if the loop was quit
  // some other way.
  int run(std::function<void()> on_ready) override {
    on_ready_ = std::move(on_ready);
    g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer self) -> gboolean {
          auto* shell = static_cast<GtkShell*>(self);
          // Moved out before the call, so the member is empty afterwards and the callback runs
          // once.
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

  Result<Window*> create_window(const WindowSpec& window_spec) override {
    WebKitWebView* view = new_web_view(window_spec.label);
    if (view == nullptr) return Result<Window*>::error("could not create the web view");
    // The window keeps a reference to the handler_ member, so a later set_window_event_handler
    // reaches windows made before it.
    auto& window = windows_.emplace_back(window_spec, view, icons_, handler_);
    // Registered before the load starts, so the page's first call already finds the handler.
    listen_to_page(window);
    // For a page "index.html" this gives kPageScheme "://" kPageHost "/index.html"; page calls are
    // accepted only if the result starts with kPageOrigin.
    const std::string uri = std::string(kPageScheme) + "://" + kPageHost + "/" + window_spec.page;
    webkit_web_view_load_uri(view, uri.c_str());
    // A failed show is ignored; the window is returned either way.
    if (window_spec.visible) (void)window.show();
    return static_cast<Window*>(&window);
  }

  // Linear search; create_window does not reject duplicate labels, so with duplicates the earliest
  // window is found.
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

  // Before run or after it has returned this does nothing and leaves the exit code as it was.
  bool request_exit(int code) override {
    if (!running_) return false;
    exit_code_ = code;
    gtk_main_quit();
    return true;
  }

 private:
  WebKitWebView* new_web_view(const std::string& label) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // URL patterns limiting both injected scripts to our origin; WebKit expects the list to end
    // with null.
    const char* allowed[] = {"quillet://localhost/*", nullptr};
    WebKitUserScript* label_user_script =
        webkit_user_script_new(label_script(label).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr);
    // The content manager keeps its own reference to the script.
    webkit_user_content_manager_add_script(content, label_user_script);
    webkit_user_script_unref(label_user_script);
    // The host's handler exists only in the bridge world, and the bridge script only in our own
    // top frame: the page reaches it through that script, nothing else can.
    WebKitUserScript* bridge = webkit_user_script_new_for_world(
        kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, allowed, nullptr);
    webkit_user_content_manager_add_script(content, bridge);
    webkit_user_script_unref(bridge);

    // Views after the first share its web process: one renderer for both windows.
    GObject* view = first_view_ == nullptr
                        ? G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                                "user-content-manager", content, "settings",
                                                settings_, nullptr))
                        : G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", first_view_,
                                                "user-content-manager", content, "settings",
                                                settings_, nullptr));
    // The view now holds the content manager.
    g_object_unref(content);
    // Runs for every navigation and new-window request of this view.
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    if (first_view_ == nullptr) first_view_ = WEBKIT_WEB_VIEW(view);
    return WEBKIT_WEB_VIEW(view);
  }

  // Connected once the window exists, so that a call knows where it came from.
  void listen_to_page(GtkAppWindow& window) {
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(window.web_view());
    // The list entry outlives the call; its address is the signal's user data.
    auto& source = page_sources_.emplace_back(PageSource{this, &window});
    // The detailed signal name narrows delivery to messages for kBridgeHandler.
    g_signal_connect(content,
                     (std::string("script-message-with-reply-received::") + kBridgeHandler).c_str(),
                     G_CALLBACK(on_page_call), &source);
    // Registered in kBridgeWorld only, so the main world of the page cannot post to it directly.
    webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeHandler,
                                                                           kBridgeWorld);
  }

  // A view with no URI yet counts as foreign.
  static bool is_own_page(const char* uri) {
    return uri != nullptr && g_str_has_prefix(uri, kPageOrigin);
  }

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer) {
    switch (type) {
      case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (is_own_page(uri)) return FALSE;
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
        webkit_policy_decision_ignore(decision);
        return TRUE;
      default:
        return FALSE;
    }
  }

  // Checks run in order: the view's current URI, then the message type, then whether a handler is
  // set; each refusal answers the page with an error and returns TRUE so the reply counts as
  // handled.
  static gboolean on_page_call(WebKitUserContentManager*, JSCValue* value,
                               WebKitScriptMessageReply* reply, gpointer data) {
    const auto& source = *static_cast<const PageSource*>(data);
    GtkAppWindow& window = *source.window;
    GtkShell* shell = source.shell;
    if (!is_own_page(webkit_web_view_get_uri(window.web_view()))) {
      webkit_script_message_reply_return_error_message(reply, "refused: not the program's page");
      return TRUE;
    }
    if (!jsc_value_is_string(value)) {
      webkit_script_message_reply_return_error_message(reply, "malformed call: expected text");
      return TRUE;
    }
    gchar* text = jsc_value_to_string(value);
    // A null conversion becomes an empty message rather than a crash.
    const std::string message = text != nullptr ? text : "";
    g_free(text);
    if (!shell->page_handler_) {
      webkit_script_message_reply_return_error_message(reply, "the host is not ready");
      return TRUE;
    }
    // The handler may answer now or later through the PageReply.
    shell->page_handler_(window, message, make_reply(reply, jsc_value_get_context(value)));
    return TRUE;
  }

  // Holds the reply until the host answers, possibly later; answers at most once.
  static PageReply make_reply(WebKitScriptMessageReply* reply, JSCContext* context) {
    // Holds its own references to the reply and the JS context, so an answer can come after this
    // callback has returned.
    struct Pending {
      Pending(WebKitScriptMessageReply* r, JSCContext* c)
          : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
      ~Pending() {
        // Dropped unanswered, the page still gets an error, so its pending call settles.
        if (!answered) webkit_script_message_reply_return_error_message(reply, "no reply");
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
      }
      WebKitScriptMessageReply* reply;
      JSCContext* context;
      bool answered = false;
    };
    // Shared by both callbacks; Pending dies with the last copy of the PageReply.
    auto pending = std::make_shared<Pending>(reply, context);
    return PageReply{[pending](const std::string& json) {
                       // exchange returns the old flag: the first answer sets it and goes on, any
                       // later one returns, whichever of the two callbacks it comes through.
                       if (std::exchange(pending->answered, true)) return;
                       // Parsed in the page's own context; malformed text such as "{" yields null
                       // and the page receives an error instead.
                       JSCValue* result = jsc_value_new_from_json(pending->context, json.c_str());
                       if (result == nullptr) {
                         webkit_script_message_reply_return_error_message(
                             pending->reply, "the host sent malformed JSON");
                         return;
                       }
                       webkit_script_message_reply_return_value(pending->reply, result);
                       g_object_unref(result);
                     },
                     [pending](const std::string& error) {
                       if (std::exchange(pending->answered, true)) return;
                       webkit_script_message_reply_return_error_message(pending->reply,
                                                                        error.c_str());
                     }};
  }

  // Tells the message callback which shell and which window a call came from.
  struct PageSource {
    GtkShell* shell;
    GtkAppWindow* window;
  };

  GList* icons_;
  WebKitWebContext* context_ = nullptr;
  WebKitSettings* settings_ = nullptr;
  WebKitWebView* first_view_ = nullptr;
  std::list<GtkAppWindow> windows_;     // stable addresses
  std::list<PageSource> page_sources_;  // signal data, as long as the windows
  WindowEventHandler handler_;
  PageCallHandler page_handler_;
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
  // Fails instead of exiting when no display can be opened.
  if (!gtk_init_check(nullptr, nullptr)) {
    return Result<std::unique_ptr<WebViewShell>>::error("cannot open the display");
  }
  return std::unique_ptr<WebViewShell>(new GtkShell(page, icons));
}

}  // namespace quillet
