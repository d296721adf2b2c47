#pragma once

#include <webkit2/webkit2.h>

#include "platform/page_channel.h"

namespace quillet {

// Answers the page's call through `reply`, possibly later: at most once, and with an error
// ("no reply") when the last copy goes unanswered. Event-loop thread only.
PageReply page_reply_for(WebKitScriptMessageReply* reply, JSCContext* context);

}  // namespace quillet
