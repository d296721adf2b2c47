/*
 * Runs the libsoup-backed HTTP client against a real loopback server and checks what comes back
 * for each kind of answer. LoopbackServer starts its own thread with a private main context and
 * listens on a free IPv4 port. Its handle routes each request by path and counts it, so tests can
 * tell which sends reached the server. The constructor blocks until the port has been read, so
 * url() is usable once construction returns. The destructor quits the loop from inside its context
 * before joining. Each test builds a client from kCap and a second setting, sends, then checks
 * status, failure text, body and the server's counters.
 */
#include "platform/linux/net/soup_http_client.h"

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "fakes/wait_for.h"
#include "platform/linux/glib/gobject_ptr.h"
#include "store/store_fixture.h"

namespace quillet {
namespace {

// The answer-size cap given to every client. The /big routes send kCap + 1 bytes, 100,001 here,
// which is one more than the client may keep.
constexpr std::size_t kCap = 100'000;

// A real HTTP server on 127.0.0.1, driven by a loop on a thread of its own so that the client's
// blocking sends on the test's thread meet a live peer.
class LoopbackServer {
 public:
  // With a certificate the server listens for HTTPS, otherwise for plain HTTP. Port 0 lets the
  // system choose, and the chosen port is read back from the server's URIs.
  explicit LoopbackServer(GTlsCertificate* certificate = nullptr) {
    // The constructor waits on this promise, so port_ is read only after the server thread has set
    // it.
    std::promise<void> up;
    auto ready = up.get_future();
    // Captures up by reference. The constructor does not return until set_value has run, so up
    // outlives its last use on this thread.
    thread_ = std::thread([this, certificate, &up] {
      // Making context_ the thread default puts the server's sources on this thread's loop rather
      // than on the test thread's.
      g_main_context_push_thread_default(context_);
      server_ = certificate ? soup_server_new("tls-certificate", certificate, nullptr)
                            : soup_server_new(nullptr, nullptr);
      soup_server_add_handler(server_, nullptr, &LoopbackServer::handle, this, nullptr);
      GError* error = nullptr;
      const auto options = static_cast<SoupServerListenOptions>(
          SOUP_SERVER_LISTEN_IPV4_ONLY | (certificate ? SOUP_SERVER_LISTEN_HTTPS : 0));
      // On failure the test is marked failed, but the thread still reaches set_value, so the
      // constructor does not hang; port_ then stays 0.
      if (!soup_server_listen_local(server_, 0, options, &error)) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
      }
      GSList* uris = soup_server_get_uris(server_);
      // Keeps the port of the first listed URI.
      if (uris) port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
      // The list and each GUri in it belong to the caller, so both are released here.
      g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
      up.set_value();
      // Blocks until the quit callback posted by the destructor runs in context_.
      g_main_loop_run(loop_);
      // The server is released on its own thread, while its context is still the thread default.
      g_object_unref(server_);
      g_main_context_pop_thread_default(context_);
    });
    ready.wait();
  }
  ~LoopbackServer() {
    // The quit is posted into context_ so that it runs on the server thread. Returning FALSE
    // removes the one-shot source after it fires.
    g_main_context_invoke(
        context_,
        [](gpointer loop) { return g_main_loop_quit(static_cast<GMainLoop*>(loop)), FALSE; },
        loop_);
    // Loop and context are released only after the thread has finished using them.
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }

  std::string url(const std::string& path, const char* scheme = "http") const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + path;
  }

  // Incremented by handle on the server thread and read on the test thread, hence atomics.
  std::atomic<int> requests{0};
  // Tests poll this to act only after a /hold request has really arrived and been paused.
  std::atomic<bool> holding{false};

 private:
  // Called on the server thread for every request. The path alone picks the answer, and anything
  // unmatched gets 404.
  static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                     gpointer self_pointer) {
    auto* self = static_cast<LoopbackServer*>(self_pointer);
    // Counted before routing, so 404s and held requests count too.
    ++self->requests;
    const std::string where = path;
    SoupMessageHeaders* answer = soup_server_message_get_response_headers(message);
    if (where == "/echo") {
      SoupMessageHeaders* asked = soup_server_message_get_request_headers(message);
      GBytes* body = soup_message_body_flatten(soup_server_message_get_request_body(message));
      gsize size = 0;
      const auto* data = static_cast<const char*>(g_bytes_get_data(body, &size));
      const auto header = [&](const char* name) {
        const char* value = soup_message_headers_get_one(asked, name);
        return std::string(value ? value : "-");
      };
      // Joins method, Depth, If-Match, Content-Type and body with "|", using "-" for a missing
      // header. A PROPFIND with no headers and an empty body echoes as "PROPFIND|-|-|-|".
      const std::string echo = std::string(soup_server_message_get_method(message)) + "|" +
                               header("Depth") + "|" + header("If-Match") + "|" +
                               header("Content-Type") + "|" + std::string(data ? data : "", size);
      g_bytes_unref(body);
      soup_message_headers_append(answer, "ETag", "\"v1\"");
      // A 207 rather than 200 shows that the status is passed back as the server gave it.
      soup_server_message_set_status(message, 207, nullptr);
      soup_server_message_set_response(message, "text/plain", SOUP_MEMORY_COPY, echo.data(),
                                       echo.size());
    } else if (where == "/moved") {
      // A relative Location back to /echo; a client that followed it would make a fourth request.
      soup_message_headers_append(answer, "Location", "/echo");
      soup_server_message_set_status(message, 301, nullptr);
    } else if (where == "/locked") {
      soup_message_headers_append(answer, "WWW-Authenticate", "Basic realm=\"tasks\"");
      soup_server_message_set_status(message, 401, nullptr);
    } else if (where == "/big" || where == "/big-chunked") {
      // One byte over the cap. /big-chunked sends the same bytes with chunked encoding, so no
      // Content-Length announces the size up front.
      const std::string big(kCap + 1, 'x');
      if (where == "/big-chunked") soup_message_headers_set_encoding(answer, SOUP_ENCODING_CHUNKED);
      soup_server_message_set_status(message, 200, nullptr);
      soup_message_body_append(soup_server_message_get_response_body(message), SOUP_MEMORY_COPY,
                               big.data(), big.size());
      // Marks the body finished so the server can end the response.
      soup_message_body_complete(soup_server_message_get_response_body(message));
    } else if (where == "/hold") {
      // Never answered: the client must give up on its own.
      soup_server_message_pause(message);
      self->holding = true;
    } else {
      soup_server_message_set_status(message, 404, nullptr);
    }
  }

  // Created along with the object, before the thread starts, so both threads use the same context
  // and loop.
  GMainContext* context_ = g_main_context_new();
  GMainLoop* loop_ = g_main_loop_new(context_, FALSE);
  SoupServer* server_ = nullptr;
  int port_ = 0;
  std::thread thread_;
};

// The echoed text shows that each header and the body reached the server unchanged. The "etag"
// lookup in lower case finds the server's "ETag".
TEST(SoupHttpClient, SendsMethodHeadersAndBodyAndReadsTheAnswer) {
  LoopbackServer server;
  auto client = make_soup_http_client({kCap, 30});
  const auto response = client->send(
      {"REPORT",
       server.url("/echo"),
       {{"Depth", "1"}, {"If-Match", "\"e7\""}, {"Content-Type", "application/xml; charset=utf-8"}},
       "<sync-collection/>"});
  ASSERT_EQ(response.status, 207) << response.failure;
  EXPECT_EQ(response.body, "REPORT|1|\"e7\"|application/xml; charset=utf-8|<sync-collection/>");
  EXPECT_EQ(response.header("etag"), "\"v1\"");
  // The session is kept: a second request on the same client works as the first.
  EXPECT_EQ(client->send({"PROPFIND", server.url("/echo"), {}, ""}).body, "PROPFIND|-|-|-|");
}

// Redirect, authentication and not-found answers come back as statuses rather than as failures.
TEST(SoupHttpClient, AnswersThatAreNotSuccessComeBackAsTheyAre) {
  LoopbackServer server;
  auto client = make_soup_http_client({kCap, 30});
  struct Case {
    const char* path;
    int status;
  } cases[] = {{"/moved", 301}, {"/locked", 401}, {"/nothing-here", 404}};
  for (const auto& c : cases) {
    const auto response = client->send({"GET", server.url(c.path), {}, ""});
    EXPECT_EQ(response.status, c.status) << c.path << " " << response.failure;
  }
  // The redirect was not followed: the server saw only the three requests.
  EXPECT_EQ(server.requests, 3);
}

// Each case must end with status 0, a fixed failure text and an empty body. The CR LF header, the
// ftp and unparsable URLs and the closed port 1 stop before the server sees anything, as the count
// of 2 confirms.
TEST(SoupHttpClient, RefusesWhatItMustNotSendOrKeep) {
  LoopbackServer server;
  auto client = make_soup_http_client({kCap, 30});
  struct Case {
    HttpRequest request;
    const char* failure;
  } cases[] = {
      {{"GET", server.url("/big"), {}, ""}, "answer too large"},
      {{"GET", server.url("/big-chunked"), {}, ""}, "answer too large"},
      {{"GET", server.url("/echo"), {{"If-Match", "\"a\"\r\nX-Evil: 1"}}, ""},
       "a request header is not valid"},
      {{"GET", "ftp://127.0.0.1/file", {}, ""}, "not a URL"},
      {{"GET", "no url at all", {}, ""}, "not a URL"},
      {{"GET", "http://127.0.0.1:1/", {}, ""}, "connection refused"},
  };
  for (const auto& c : cases) {
    const auto response = client->send(c.request);
    EXPECT_EQ(response.status, 0) << c.request.url;
    EXPECT_EQ(response.failure, c.failure) << c.request.url;
    EXPECT_TRUE(response.body.empty());
  }
  // Only the two large answers reached the server.
  EXPECT_EQ(server.requests, 2);
}

// The second setting is 1 here. /hold never answers, so the send ends only by that limit and
// reports "timed out".
TEST(SoupHttpClient, AServerThatNeverAnswersTimesOut) {
  LoopbackServer server;
  auto client = make_soup_http_client({kCap, 1});
  const auto response = client->send({"GET", server.url("/hold"), {}, ""});
  EXPECT_EQ(response.status, 0);
  EXPECT_EQ(response.failure, "timed out");
}

// With 600 as the second setting the held send cannot time out during the test, so only cancel can
// end it.
TEST(SoupHttpClient, CancelEndsTheSendInProgressAndEveryLaterOne) {
  LoopbackServer server;
  auto client = make_soup_http_client({kCap, 600});
  auto pending = std::async(std::launch::async, [&] {
    auto response = client->send({"GET", server.url("/hold"), {}, ""});
    // The client stays on the thread of its first send.
    auto later = client->send({"GET", server.url("/echo"), {}, ""});
    return std::make_pair(response, later);
  });
  // Cancels only once the server holds the request, so the cancel lands on a send in progress.
  ASSERT_TRUE(testing::wait_for([&] { return server.holding.load(); }));
  client->cancel();
  const auto [response, later] = pending.get();
  EXPECT_EQ(response.failure, "cancelled");
  EXPECT_EQ(later.failure, "cancelled");
  // Only the held request reached the server; the later /echo was refused without being sent.
  EXPECT_EQ(server.requests, 1);
}

TEST(SoupHttpClient, ACertificateTheSystemDoesNotTrustIsRefused) {
#if defined(__SANITIZE_ADDRESS__)
  // The TLS backend's worker threads are still there at exit, where LeakSanitizer's check then
  // crashes; the plain build runs this test.
  GTEST_SKIP() << "TLS worker threads outlive the test under LeakSanitizer";
#endif
  testing::TempDir dir;
  const auto key = dir.path() / "key.pem";
  const auto certificate = dir.path() / "cert.pem";
  const std::string make =
      "openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -days 1 "
      "-keyout '" +
      key.string() + "' -out '" + certificate.string() + "' >/dev/null 2>&1";
  // Requires openssl on the PATH; without it this assertion fails the test.
  ASSERT_EQ(std::system(make.c_str()), 0);
  GError* error = nullptr;
  auto tls =
      adopt_object(g_tls_certificate_new_from_files(certificate.c_str(), key.c_str(), &error));
  ASSERT_TRUE(tls) << error->message;
  LoopbackServer server(tls.get());
  auto client = make_soup_http_client({kCap, 30});
  const auto response = client->send({"GET", server.url("/echo", "https"), {}, ""});
  EXPECT_EQ(response.status, 0);
  EXPECT_TRUE(response.failure.starts_with("certificate not trusted")) << response.failure;
  // The handshake fails before any HTTP request is read, so handle never runs.
  EXPECT_EQ(server.requests, 0);
}

}  // namespace
}  // namespace quillet
