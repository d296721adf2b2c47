/*
 * Serves the embedded page's assets for the page scheme, managing GLib references by hand. Each
 * request's URI is parsed and refused unless its host is kPageHost. Its path is then looked up in
 * the PageSource. The request is finished either with a not-found error or with a response that
 * streams the asset's body under its MIME type. register_page_scheme passes the assets as callback
 * data without a destroy notify, so they must outlive the context.
 */
#include "platform/linux/page_scheme.h"

#include <string>

namespace quillet {
namespace {

void fail(WebKitURISchemeRequest* request, const std::string& message) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  // finish_error does not take ownership of the error, so it is freed here.
  g_error_free(error);
}

void on_request(WebKitURISchemeRequest* request, gpointer user_data) {
  const auto& assets = *static_cast<const PageSource*>(user_data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  // The handler also receives other hosts of the scheme; only our own is served.
  if (parsed == nullptr || g_strcmp0(g_uri_get_host(parsed), kPageHost) != 0) {
    // Released on this branch as well, so neither path leaks the parsed URI.
    if (parsed != nullptr) g_uri_unref(parsed);
    fail(request, std::string("not found: ") + uri);
    return;
  }
  // Copied before the unref below, because the path string belongs to parsed.
  const std::string path = g_uri_get_path(parsed);
  g_uri_unref(parsed);

  auto response = assets.find(path);
  if (!response) {
    fail(request, "not found: " + path);
    return;
  }
  // The heap string lives until GBytes drops its last reference and runs the free function, so the
  // body is never copied.
  auto* body = new std::string(std::move(response->body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* reply =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_content_type(reply, response->mime_type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, reply);
  // Drops the three references this function created, once the request has been finished.
  g_object_unref(reply);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

void register_page_scheme(WebKitWebContext* context, const PageSource& assets) {
  webkit_web_context_register_uri_scheme(context, kPageScheme, on_request,
                                         const_cast<PageSource*>(&assets), nullptr);
}

}  // namespace quillet
