/*
 * Owning pointers for WebKit script objects, each released with its own unref function.
 */
#pragma once

#include <webkit2/webkit2.h>

#include "base/owned_ptr.h"

namespace quillet {

using UserScriptPtr = OwnedPtr<WebKitUserScript, webkit_user_script_unref>;
using ScriptReplyPtr = OwnedPtr<WebKitScriptMessageReply, webkit_script_message_reply_unref>;

// Adds a reference of our own to a reply held elsewhere.
inline ScriptReplyPtr ref_reply(WebKitScriptMessageReply* reply) {
  return ScriptReplyPtr(webkit_script_message_reply_ref(reply));
}

}  // namespace quillet
