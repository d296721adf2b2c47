// Drives the real database bridge (build/bridge-harness) over JSON lines, each run with a data
// folder of its own, and offers it to the store in the shape of the host's `invoke`.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import type { DatabaseInvoke } from '../../src/lib/host/commands';

// In a DOM environment Vite serves this module as /@fs/<absolute path>; the file is the same.
export const HARNESS_PATH = new URL('../../../build/bridge-harness', import.meta.url).pathname.replace(/^\/@fs\//, '/');

/** Fails loudly, never skips: the store's tests mean nothing without the real bridge. */
export function requireHarness(): void {
  if (!existsSync(HARNESS_PATH)) {
    throw new Error(`${HARNESS_PATH} is missing: run \`make build\` in the repository root first`);
  }
}

export interface Harness {
  /** The host's database commands ("db.load", ...) carried to the harness's operations. */
  invoke: DatabaseInvoke;
  /** One harness operation: "load", "execute", "select" or "close". */
  request(op: string, args: object): Promise<unknown>;
  /** $XDG_DATA_HOME of this run. */
  dataHome: string;
  /** The program's data folder inside it. */
  dataFolder: string;
  /** The database file. */
  dbFile: string;
  /** Ends the harness and removes its data folder. */
  close(): Promise<void>;
}

export function startHarness(): Harness {
  requireHarness();
  const dataHome = mkdtempSync(`${process.env.TMPDIR ?? '/tmp'}/quillet-store-`);
  const child = spawn(HARNESS_PATH, [], {
    env: { ...process.env, XDG_DATA_HOME: dataHome },
    stdio: ['pipe', 'pipe', 'pipe'],
  });

  let nextId = 1;
  const pending = new Map<number, { resolve: (v: unknown) => void; reject: (e: Error) => void }>();
  let pieces: string[] = [];
  let stderr = '';
  let ended: Error | undefined;

  const failAll = (error: Error) => {
    ended = error;
    for (const call of pending.values()) call.reject(error);
    pending.clear();
  };

  // Decoded as a stream, so a character split between two chunks stays whole.
  child.stdout.setEncoding('utf8');
  // Replies can be megabytes long: keep the pieces of a line and join them once it ends.
  child.stdout.on('data', (data) => {
    let chunk = data.toString();
    let newline: number;
    while ((newline = chunk.indexOf('\n')) >= 0) {
      pieces.push(chunk.slice(0, newline));
      chunk = chunk.slice(newline + 1);
      const reply = JSON.parse(pieces.join('')) as { id: number; ok: boolean; value?: unknown; error?: string };
      pieces = [];
      const call = pending.get(reply.id);
      if (!call) continue;
      pending.delete(reply.id);
      if (reply.ok) call.resolve(reply.value);
      else call.reject(new Error(reply.error));
    }
    if (chunk) pieces.push(chunk);
  });
  child.stderr.on('data', (chunk) => {
    stderr += chunk.toString();
  });
  const exited = new Promise<void>((resolve) => {
    child.on('exit', (code, signal) => {
      failAll(new Error(`bridge-harness ended (code ${code}, signal ${signal}) ${stderr}`.trim()));
      resolve();
    });
    child.on('error', (error) => {
      failAll(error);
      resolve();
    });
  });

  function request(op: string, args: object): Promise<unknown> {
    if (ended) return Promise.reject(ended);
    const id = nextId++;
    return new Promise((resolve, reject) => {
      pending.set(id, { resolve, reject });
      child.stdin.write(`${JSON.stringify({ id, op, args })}\n`);
    });
  }

  // The harness answers with whatever the bridge sends; the store's tests check what that is.
  const invoke: DatabaseInvoke = (cmd, args) => request(cmd.slice('db.'.length), args) as Promise<never>;

  async function close(): Promise<void> {
    if (!ended) child.stdin.end();
    // The harness ends once input has ended and every reply is out; a hung one is stopped.
    const stuck = setTimeout(() => child.kill('SIGKILL'), 5000);
    await exited;
    clearTimeout(stuck);
    rmSync(dataHome, { recursive: true, force: true });
  }

  const dataFolder = `${dataHome}/com.quillhaus.app`;
  return { invoke, request, dataHome, dataFolder, dbFile: `${dataFolder}/todo.db`, close };
}
