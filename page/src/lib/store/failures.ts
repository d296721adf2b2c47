// The failures a person can act on, told in a few words where they are. Everything else keeps the
// bridge's own text for the error overlay.

/** A failure whose message is already written for the user. */
export class PlainFailure extends Error {}

export const GROUP_NAME_TAKEN = '已有同名分组';

// SQLite's extended result code for a UNIQUE constraint.
const CONSTRAINT_UNIQUE = 2067;

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : '';
}

/** The extended result code in a bridge text ("... (code: N) ..."), or null for another failure. */
export function databaseCode(error: unknown): number | null {
  const code = /\(code: (\d+)\)/.exec(messageOf(error))?.[1];
  return code === undefined ? null : Number(code);
}

/** What to tell the user for a failure the page knows, or null to leave it to the overlay. */
export function knownFailureText(error: unknown): string | null {
  if (error instanceof PlainFailure) return error.message;
  if (databaseCode(error) === CONSTRAINT_UNIQUE && messageOf(error).includes('task_groups.name')) return GROUP_NAME_TAKEN;
  return null;
}
