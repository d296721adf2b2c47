// How messages leave for the host and arrive from it. The page posts to a bridge script that the
// host runs in a world of its own for this page alone; tests put a fake host behind this seam.

export interface Transport {
  send(message: unknown): void;
  subscribe(receive: (message: unknown) => void): void;
}

export function windowTransport(win: Window = window): Transport {
  const origin = win.location.origin;
  const target = origin === 'null' ? '*' : origin;
  return {
    send: (message) => win.postMessage(message, target),
    subscribe: (receive) =>
      win.addEventListener('message', (event: MessageEvent) => {
        // Frames and other windows may post here too; only this window speaks for the host.
        if (event.source !== win || event.origin !== origin) return;
        receive(event.data);
      }),
  };
}
