// Every command the page may send to the host, with what it sends and what comes back. `invoke`
// is typed by this map, so a misspelt command or a wrong argument fails to compile.
import type { EmittedEvent, HostEvents } from './events';

/** How the board sits among the other windows. */
export type PinMode = 'none' | 'top' | 'desktop';

/** A statement parameter or column value as the database bridge carries it. */
export type SqlValue = number | string | null;

/** The label of one of the program's two windows. */
export type WindowLabel = 'main' | 'entry';

type NoArgs = Record<string, never>;

type Statement = { db: string; query: string; values: SqlValue[] };

type Row = Record<string, SqlValue>;

/** What a select answers when asked with a `version`: the rows with the version they were read
 * at, or, when that version is the one sent, only the version: the rows held are still current. */
export type VersionedRows = { version: string; rows: Row[] } | { version: string; unchanged: true };

/** Without `version` (absent or null) a select answers its rows. With one, the last version
 * answered for exactly this query and values (at most 128 characters; the empty text when none
 * is held), it answers `VersionedRows`. */
type Select = Statement & { version?: string | null };

type Emitted<To> = {
  [E in EmittedEvent]: To & { event: E; payload: HostEvents[E] };
}[EmittedEvent];

export interface HostCommands {
  set_pin_mode: { args: { mode: PinMode }; result: null };
  set_click_through: { args: { enable: boolean }; result: null };
  set_autostart: { args: { enable: boolean }; result: null };
  /** Opens (creating and migrating on first use) a database; the result names it in statements. */
  'db.load': { args: { db: string; options?: { autoCreate?: boolean | null } | null }; result: string };
  /** [rowsAffected, lastInsertId] */
  'db.execute': { args: Statement; result: [number, number] };
  'db.select': { args: Select; result: Row[] | VersionedRows };
  /** Without `db`, closes every database. */
  'db.close': { args: { db?: string | null }; result: boolean };
  'event.emit': { args: Emitted<unknown>; result: null };
  'event.emit_to': { args: Emitted<{ label: WindowLabel }>; result: null };
  /** `startedAt`: when the page's script started, in milliseconds since 1970, for the start-up trace. */
  'page.ready': { args: { startedAt: number }; result: null };
  'window.hide': { args: NoArgs; result: null };
  'window.start_dragging': { args: NoArgs; result: null };
  'window.toggle_maximize': { args: NoArgs; result: null };
}

export type CommandName = keyof HostCommands;
export type CommandArgs<C extends CommandName> = HostCommands[C]['args'];
export type CommandResult<C extends CommandName> = HostCommands[C]['result'];

/** The arguments after the command's name: optional when every one of them is. */
export type InvokeArgs<C extends CommandName> = Record<never, never> extends CommandArgs<C>
  ? [args?: CommandArgs<C>]
  : [args: CommandArgs<C>];

export type Invoke = <C extends CommandName>(cmd: C, ...args: InvokeArgs<C>) => Promise<CommandResult<C>>;

export type DatabaseCommand = Extract<CommandName, `db.${string}`>;

/** `invoke` narrowed to the database bridge: all the task store needs. */
export type DatabaseInvoke = <C extends DatabaseCommand>(cmd: C, args: CommandArgs<C>) => Promise<CommandResult<C>>;
