#pragma once

namespace quillet {

// The script world that alone can reach the host's message handler.
inline constexpr const char* kBridgeWorld = "quillet-bridge";
inline constexpr const char* kBridgeHandler = "quillet";

// Runs in the bridge world of the program's own top frame. The page talks to it with
// window.postMessage; only messages from this very window and origin are passed on, so no frame
// or foreign page can reach the host. Events from the host come back the same way.
inline constexpr const char* kBridgeScript = R"js((() => {
  const handler = window.webkit.messageHandlers.quillet;
  const origin = window.location.origin;
  const target = origin === 'null' ? '*' : origin;
  const post = (message) => window.postMessage(message, target);
  window.addEventListener('message', (event) => {
    const data = event.data;
    if (event.source !== window || event.origin !== origin) return;
    if (!data || data.quillet !== 'call' || typeof data.id !== 'number') return;
    let message;
    try {
      message = JSON.stringify({ cmd: data.cmd, args: data.args });
    } catch (error) {
      post({ quillet: 'reply', id: data.id, ok: false, error: String(error) });
      return;
    }
    const fail = (error) => post({ quillet: 'reply', id: data.id, ok: false, error });
    handler.postMessage(message).then(
      (text) => {
        let value;
        try {
          value = JSON.parse(text);
        } catch (error) {
          fail('the host sent malformed JSON');
          return;
        }
        post({ quillet: 'reply', id: data.id, ok: true, value });
      },
      (error) => fail(error && error.message !== undefined ? error.message : String(error)));
  });
  window.__quilletDeliver = (name, payload) => {
    post({ quillet: 'event', event: name, payload: JSON.parse(payload) });
  };
})();)js";

}  // namespace quillet
