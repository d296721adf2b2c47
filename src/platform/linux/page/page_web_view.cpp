#include "platform/linux/page/page_web_view.h"

#include <nlohmann/json.hpp>

#include "platform/linux/page/context_menu_policy.h"
#include "platform/linux/glib/gobject_ptr.h"
#include "platform/linux/page/navigation_policy.h"
#include "platform/linux/page/page_bridge_script.h"
#include "platform/linux/page/page_origin.h"
#include "platform/linux/glib/webkit_ptr.h"

namespace quillet {
namespace {

// Defines the window's label before the page's first script, read-only for the page.
std::string label_script(const std::string& label) {
  return "Object.defineProperty(window,'__QUILLET__',{value:Object.freeze({label:" +
         nlohmann::json(label).dump() + "})});";
}

GObjectPtr<WebKitUserContentManager> page_content(const std::string& label) {
  auto content = adopt_object(webkit_user_content_manager_new());
  const char* allowed[] = {kPageUriPattern.data(), nullptr};
  const UserScriptPtr label_user_script(
      webkit_user_script_new(label_script(label).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr));
  webkit_user_content_manager_add_script(content.get(), label_user_script.get());
  // The host's handler exists only in the bridge world, and the bridge script only in our own
  // top frame: the page reaches it through that script, nothing else can.
  const UserScriptPtr bridge(webkit_user_script_new_for_world(
      kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, allowed, nullptr));
  webkit_user_content_manager_add_script(content.get(), bridge.get());
  return content;
}

}  // namespace

WebKitWebView* new_page_view(WebKitWebContext* context, WebKitSettings* settings,
                             WebKitWebView* related, const std::string& label) {
  const auto content = page_content(label);
  // The web context comes with the related view.
  GObject* view = related == nullptr
                      ? G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                              "user-content-manager", content.get(), "settings",
                                              settings, nullptr))
                      : G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                              "user-content-manager", content.get(), "settings",
                                              settings, nullptr));
  keep_to_page_origin(WEBKIT_WEB_VIEW(view));
  keep_context_menu_to_editing(WEBKIT_WEB_VIEW(view));
  return WEBKIT_WEB_VIEW(view);
}

}  // namespace quillet
