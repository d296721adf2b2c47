/*
 * Serves the embedded page's files for the page scheme. register_page_scheme hands on_request and
 * the PageSource to the web context. For each request, serve parses the URI, refuses any host but
 * kPageHost and looks up the path in the assets. It then finishes the request with a not-found
 * error or with a response that streams the asset's body under its MIME type. on_request records
 * whether serve returned, so that a failure finishes the request with an error only if serve did
 * not complete.
 */
#include "platform/linux/page/page_scheme.h"

#include <string>

#include "platform/linux/glib/callback_guard.h"
#include "platform/linux/glib/gobject_ptr.h"
#include "platform/linux/page/page_origin.h"

namespace quillet {
namespace {

void fail(WebKitURISchemeRequest* request, const std::string& message) {
  // Every failure uses G_IO_ERROR_NOT_FOUND, including a wrong host and a failure while serving.
  GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message.c_str()));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

void respond(WebKitURISchemeRequest* request, PageResponse response) {
  // The body moves to the heap so its bytes stay valid after this function returns. GBytes then
  // deletes the string through the free function when its last reference drops, without copying
  // it.
  auto* body = new std::string(std::move(response.body));
  GBytesPtr bytes(g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body));
  auto stream = adopt_object(g_memory_input_stream_new_from_bytes(bytes.get()));
  // Passing the size gives the response a known content length.
  auto reply = adopt_object(webkit_uri_scheme_response_new(
      stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
  webkit_uri_scheme_response_set_content_type(reply.get(), response.mime_type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, reply.get());
}

// Answers the request; finishing it is the last step of every path.
void serve(WebKitURISchemeRequest* request, const PageSource& assets) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  GUriPtr parsed(g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr));
  // The handler also receives other hosts of the scheme; only our own is served.
  if (parsed == nullptr || g_strcmp0(g_uri_get_host(parsed.get()), kPageHost) != 0) {
    fail(request, std::string("not found: ") + uri);
    return;
  }
  const std::string path = g_uri_get_path(parsed.get());
  auto response = assets.find(path);
  if (!response) {
    fail(request, "not found: " + path);
    return;
  }
  respond(request, std::move(*response));
}

void on_request(WebKitURISchemeRequest* request, gpointer user_data) {
  const auto& assets = *static_cast<const PageSource*>(user_data);
  bool answered = false;
  guard_callback(
      "page request",
      [&] {
        serve(request, assets);
        answered = true;
      },
      [&](const std::string& what) {
        // A request must be finished once; answered means serve already finished it.
        if (!answered)
          fail(request, std::string("cannot serve ") + webkit_uri_scheme_request_get_uri(request) +
                            ": " + what);
      });
}

}  // namespace

void register_page_scheme(WebKitWebContext* context, const PageSource& assets) {
  // The const_cast only fits the gpointer parameter, and on_request reads the assets as const.
  // With no destroy notify, the caller must keep the assets alive.
  webkit_web_context_register_uri_scheme(context, kPageScheme, on_request,
                                         const_cast<PageSource*>(&assets), nullptr);
}

}  // namespace quillet
