/*
 * Sends requests over one libsoup session, created on the first send. One GCancellable is shared
 * by every request, so cancel stops the send or read in progress and makes every later send fail
 * at once. send_now checks the URL and headers, sends, collects the response headers in lower
 * case, and reads the body in chunks under limits_.max_body. Failures come back as an HttpResponse
 * with failure set, and send turns bad_alloc into one as well.
 */
#include "platform/linux/net/soup_http_client.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <new>

#include "platform/linux/glib/gobject_ptr.h"

namespace quillet {
namespace {

using GInputStreamPtr = GObjectPtr<GInputStream>;

HttpResponse failed(std::string why) {
  HttpResponse response;
  response.failure = std::move(why);
  return response;
}

// What a user can act on, not libsoup's wording: the sync's log and state show it.
std::string failure_of(const GError* error) {
  // TLS errors keep libsoup's text so the user can see why the certificate was refused.
  if (error->domain == G_TLS_ERROR)
    return "certificate not trusted: " + std::string(error->message);
  if (error->domain == G_RESOLVER_ERROR) return "host not found";
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_CANCELLED:
        return "cancelled";
      case G_IO_ERROR_TIMED_OUT:
        return "timed out";
      case G_IO_ERROR_CONNECTION_REFUSED:
        return "connection refused";
      case G_IO_ERROR_HOST_UNREACHABLE:
      case G_IO_ERROR_NETWORK_UNREACHABLE:
        return "unreachable";
      default:
        break;
    }
  }
  // Any other error passes through with GLib's or libsoup's own message.
  return error->message;
}

bool header_text_is_safe(const std::string& text) {
  // A CR, LF or NUL in a name or value could end the header line early and start another, so any
  // such request is refused.
  return std::none_of(text.begin(), text.end(),
                      [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

std::string lower(const char* text) {
  std::string out(text);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

void collect_header(const char* name, const char* value, gpointer user_data) {
  try {
    // Names are lower-cased so callers can match them whatever case the server used; values stay
    // as received.
    static_cast<HttpResponse*>(user_data)->headers.emplace_back(lower(name), value);
  } catch (...) {
    // Out of memory: the answer is read on without this header.
  }
}

class SoupHttpClient final : public HttpClient {
 public:
  explicit SoupHttpClient(HttpLimits limits)
      : limits_(limits), cancellable_(adopt_object(g_cancellable_new())) {}

  HttpResponse send(const HttpRequest& request) override {
    try {
      return send_now(request);
    } catch (const std::bad_alloc&) {
      return failed("out of memory");
    }
  }

  void cancel() override { g_cancellable_cancel(cancellable_.get()); }

 private:
  HttpResponse send_now(const HttpRequest& request) {
    // A cancellable stays cancelled once cancelled, so after cancel() this client never sends
    // again.
    if (g_cancellable_is_cancelled(cancellable_.get())) return failed("cancelled");
    // Made here rather than in the constructor so the session belongs to the thread of the first
    // send.
    if (!session_) {
      session_ = adopt_object(soup_session_new_with_options("timeout", limits_.timeout_seconds,
                                                            "idle-timeout", 60u, "user-agent",
                                                            "Quillet", nullptr));
    }
    GObjectPtr<SoupMessage> message(soup_message_new(request.method.c_str(), request.url.c_str()));
    if (!message) return failed("not a URL");
    // soup_message_new returns null for a URL it cannot parse, but URLs with other schemes parse
    // too, so the scheme is checked as well.
    const std::string scheme = g_uri_get_scheme(soup_message_get_uri(message.get()));
    if (scheme != "https" && scheme != "http") return failed("not a URL");
    // Redirects are not followed: the caller receives the 3xx status and its Location header.
    soup_message_set_flags(message.get(), SOUP_MESSAGE_NO_REDIRECT);

    SoupMessageHeaders* headers = soup_message_get_request_headers(message.get());
    std::string content_type;
    for (const auto& [name, value] : request.headers) {
      if (!header_text_is_safe(name) || !header_text_is_safe(value) || name.empty()) {
        return failed("a request header is not valid");
      }
      // Content-Type is held back because the body setter takes it as an argument; appending it as
      // well would send it twice.
      if (lower(name.c_str()) == "content-type") {
        content_type = value;
      } else {
        soup_message_headers_append(headers, name.c_str(), value.c_str());
      }
    }
    if (!request.body.empty()) {
      GBytesPtr body(g_bytes_new(request.body.data(), request.body.size()));
      soup_message_set_request_body_from_bytes(
          message.get(), content_type.empty() ? nullptr : content_type.c_str(), body.get());
    } else if (!content_type.empty()) {
      soup_message_headers_replace(headers, "Content-Type", content_type.c_str());
    }

    GError* raw_error = nullptr;
    GInputStreamPtr stream(
        soup_session_send(session_.get(), message.get(), cancellable_.get(), &raw_error));
    GErrorPtr error(raw_error);
    // A null stream means the send failed and set the error; no status or headers are read then.
    if (!stream) return failed(failure_of(error.get()));

    HttpResponse response;
    response.status = static_cast<int>(soup_message_get_status(message.get()));
    SoupMessageHeaders* answer = soup_message_get_response_headers(message.get());
    soup_message_headers_foreach(answer, collect_header, &response);
    // Zero when the server announced no length, so that case is caught only by read_body's running
    // check.
    const goffset announced = soup_message_headers_get_content_length(answer);
    if (announced > 0 && static_cast<std::size_t>(announced) > limits_.max_body) {
      return failed("answer too large");
    }
    if (auto read = read_body(stream.get(), response.body); !read.empty()) return failed(read);
    // Close errors are ignored: the whole body has already been read.
    g_input_stream_close(stream.get(), nullptr, nullptr);
    return response;
  }

  // Empty when the whole body was read within the cap.
  std::string read_body(GInputStream* stream, std::string& body) {
    // 64 KiB per read, on the stack.
    char chunk[64 * 1024];
    for (;;) {
      GError* raw_error = nullptr;
      const gssize got =
          g_input_stream_read(stream, chunk, sizeof chunk, cancellable_.get(), &raw_error);
      GErrorPtr error(raw_error);
      if (got < 0) return failure_of(error.get());
      if (got == 0) return {};
      // Checked before appending, so the body never passes the cap. With a 1,048,576-byte cap, a
      // 1,000,000-byte body and a 65,536-byte chunk, the total would be 1,065,536, so the read
      // fails before the append.
      if (body.size() + static_cast<std::size_t>(got) > limits_.max_body) {
        return "answer too large";
      }
      body.append(chunk, static_cast<std::size_t>(got));
    }
  }

  const HttpLimits limits_;
  GObjectPtr<GCancellable> cancellable_;
  GObjectPtr<SoupSession> session_;
};

}  // namespace

std::unique_ptr<HttpClient> make_soup_http_client(HttpLimits limits) {
  return std::make_unique<SoupHttpClient>(limits);
}

}  // namespace quillet
