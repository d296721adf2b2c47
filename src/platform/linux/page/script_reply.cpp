#include "platform/linux/page/script_reply.h"

#include <memory>
#include <utility>

#include "platform/linux/glib/gobject_ptr.h"
#include "platform/linux/glib/webkit_ptr.h"

namespace quillet {
namespace {

class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(ref_reply(reply)), context_(ref_object(context)) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() {
    if (!answered_) webkit_script_message_reply_return_error_message(reply_.get(), "no reply");
  }

  void resolve(const std::string& json) {
    if (std::exchange(answered_, true)) return;
    // Sent as text and parsed by the bridge script: WebKit copies a string across to the web
    // process at once, but walks an object graph value by value (seconds for a long list).
    auto value = adopt_object(jsc_value_new_string(context_.get(), json.c_str()));
    webkit_script_message_reply_return_value(reply_.get(), value.get());
  }

  void reject(const std::string& error) {
    if (std::exchange(answered_, true)) return;
    webkit_script_message_reply_return_error_message(reply_.get(), error.c_str());
  }

 private:
  ScriptReplyPtr reply_;
  GObjectPtr<JSCContext> context_;
  bool answered_ = false;
};

}  // namespace

PageReply page_reply_for(WebKitScriptMessageReply* reply, JSCContext* context) {
  auto pending = std::make_shared<PendingReply>(reply, context);
  return PageReply{[pending](const std::string& json) { pending->resolve(json); },
                   [pending](const std::string& error) { pending->reject(error); }};
}

}  // namespace quillet
