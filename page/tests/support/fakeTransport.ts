// A host behind the page's transport: records each call the page sends and lets a test answer,
// send events, or act the moment a given command arrives.
import type { Transport } from '../../src/lib/host/transport';

export interface SentCall {
  quillet: 'call';
  id: number;
  cmd: string;
  args: Record<string, unknown>;
}

export function fakeTransport() {
  const sent: SentCall[] = [];
  const onCall = new Map<string, (call: SentCall) => void>();
  let receive: (message: unknown) => void = () => {};
  const transport: Transport = {
    send: (message) => {
      const call = message as SentCall;
      sent.push(call);
      onCall.get(call.cmd)?.(call);
    },
    subscribe: (r) => {
      receive = r;
    },
  };
  const deliver = (message: unknown) => receive(message);
  return {
    transport,
    sent,
    deliver,
    /** Runs `act` synchronously when the page sends `cmd`, as the host would on receiving it. */
    whenCalled: (cmd: string, act: (call: SentCall) => void) => onCall.set(cmd, act),
    reply: (id: number, value: unknown = null) => deliver({ quillet: 'reply', id, ok: true, value }),
    event: (event: string, payload: unknown) => deliver({ quillet: 'event', event, payload }),
  };
}
