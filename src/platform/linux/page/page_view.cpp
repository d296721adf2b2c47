#include "platform/linux/page/page_view.h"

#include <utility>

#include "platform/linux/glib/callback_guard.h"
#include "platform/linux/page/page_bridge_script.h"

namespace quillet {

PageView::PageView(WebKitWebView* view, std::function<void(WindowEvent)> report)
    : view_(ref_object(view)), report_(std::move(report)) {
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_renderer_gone), this);
}

PageView::~PageView() {
  g_signal_handlers_disconnect_by_data(view_.get(), this);
}

void PageView::send(const std::string& event, const std::string& payload_json) {
  GVariantBuilderPtr args(g_variant_builder_new(G_VARIANT_TYPE_VARDICT));
  g_variant_builder_add(args.get(), "{sv}", "name", g_variant_new_string(event.c_str()));
  g_variant_builder_add(args.get(), "{sv}", "payload", g_variant_new_string(payload_json.c_str()));
  webkit_web_view_call_async_javascript_function(
      view_.get(), "window.__quilletDeliver(name, payload);", -1, g_variant_builder_end(args.get()),
      kBridgeWorld, nullptr, nullptr, nullptr, nullptr);
}

void PageView::on_load_changed(WebKitWebView*, WebKitLoadEvent stage, gpointer self) {
  // Committed is where the new document replaces the old one. Before it, the old document still
  // runs and may still announce itself, and a load cancelled before committing leaves it in place
  // and listening: marking it unready then would hold its events for good. After it, nothing of
  // the old document can arrive (its messages travel ahead of the commit), and the new one has
  // not run a script yet.
  if (stage != WEBKIT_LOAD_COMMITTED) return;
  auto* page = static_cast<PageView*>(self);
  guard_callback("page load", [&] { page->report_(WindowEvent::PageLoading); });
}

void PageView::on_renderer_gone(WebKitWebView* view, WebKitWebProcessTerminationReason,
                                gpointer self) {
  auto* page = static_cast<PageView*>(self);
  guard_callback("page lost", [&] { page->report_(WindowEvent::PageLost); });
  // Both views share one renderer: without this, both windows would stay blank until restart.
  webkit_web_view_reload(view);
}

}  // namespace quillet
