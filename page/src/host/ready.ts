interface ReadyHandler {
  postMessage(message: unknown): unknown;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: Record<string, ReadyHandler | undefined> };
  }
}

// Tells the host that this page's script has started; outside the host (tests, a plain
// browser) there is nobody to tell.
export function announceReady(): void {
  window.webkit?.messageHandlers?.quilletReady?.postMessage('ready');
}
