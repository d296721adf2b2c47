// The page runs in a web view and carries no Node type package; the store tests drive the bridge
// harness as a child process, and these are the few Node APIs they use.
declare module 'node:child_process' {
  interface Readable {
    setEncoding(encoding: 'utf8'): this;
    on(event: 'data', listener: (chunk: { toString(): string }) => void): this;
  }
  export interface ChildProcess {
    readonly stdin: { write(text: string): boolean; end(): void };
    readonly stdout: Readable;
    readonly stderr: Readable;
    readonly exitCode: number | null;
    on(event: 'exit', listener: (code: number | null, signal: string | null) => void): this;
    on(event: 'error', listener: (error: Error) => void): this;
    kill(signal?: string): boolean;
  }
  export function spawn(
    command: string,
    args: readonly string[],
    options: { env?: Record<string, string | undefined>; stdio?: readonly string[] },
  ): ChildProcess;
  /** Runs a program to its end; throws when it fails. */
  export function execFileSync(command: string, args: readonly string[]): unknown;
}

declare module 'node:fs' {
  export function existsSync(path: string): boolean;
  export function mkdtempSync(prefix: string): string;
  export function readFileSync(path: string | URL, encoding: 'utf8'): string;
  export function rmSync(path: string, options?: { recursive?: boolean; force?: boolean }): void;
  export function writeFileSync(path: string, data: string): void;
}

declare const process: {
  env: Record<string, string | undefined>;
  on(event: 'unhandledRejection', listener: (reason: unknown) => void): void;
  off(event: 'unhandledRejection', listener: (reason: unknown) => void): void;
};
