/*
 * Answers the web view's decide-policy signal so that it stays on the program's page. Navigation
 * actions to a page URI go on to WebKit's default handling, while other navigations and all
 * new-window requests are ignored. Other decision types are left alone. If deciding fails, the
 * failure branch ignores the decision and reports it as decided.
 */
#include "platform/linux/page/navigation_policy.h"

#include "platform/linux/glib/callback_guard.h"
#include "platform/linux/page/page_origin.h"

namespace quillet {
namespace {

// True when the decision is taken here; false lets WebKit's default go ahead.
bool decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      // A null URI fails is_page_uri, so it falls through to the ignore below.
      if (is_page_uri(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action))))
        return false;
      webkit_policy_decision_ignore(decision);
      return true;
    }
    // Ignored without looking at the URI, so no page can open a second window.
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return true;
    default:
      return false;
  }
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  // Stays FALSE if the body sets nothing, which leaves the decision to WebKit's default.
  gboolean decided = FALSE;
  guard_callback(
      "navigation policy", [&] { decided = decide(decision, type); },
      [&](const std::string&) {
        // When in doubt, the view stays where it is.
        webkit_policy_decision_ignore(decision);
        decided = TRUE;
      });
  // TRUE tells WebKit the decision was handled here and stops further handling of the signal.
  return decided;
}

}  // namespace

void keep_to_page_origin(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
}

}  // namespace quillet
