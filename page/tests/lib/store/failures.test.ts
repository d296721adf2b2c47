// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { databaseCode, GROUP_NAME_TAKEN, knownFailureText, PlainFailure } from '../../../src/lib/store/failures';
import { checkTextLength, MAX_TEXT_CHARS } from '../../../src/lib/store/textLimit';

const bridge = (code: number, text: string) => new Error(`error returned from database: (code: ${code}) ${text}`);

function thrownBy(run: () => void): unknown {
  try {
    run();
  } catch (error) {
    return error;
  }
  throw new Error('nothing was thrown');
}

describe('knownFailureText', () => {
  it.each([
    { name: 'a group name in use', error: bridge(2067, 'UNIQUE constraint failed: task_groups.name'), text: GROUP_NAME_TAKEN },
    { name: 'another unique column', error: bridge(2067, 'UNIQUE constraint failed: settings.key'), text: null },
    { name: 'a primary key in use', error: bridge(1555, 'UNIQUE constraint failed: task_groups.id'), text: null },
    { name: 'the table name with another code', error: bridge(1, 'no such column: task_groups.name'), text: null },
    { name: 'a busy database', error: bridge(5, 'database is locked'), text: null },
    { name: 'a text without a code', error: new Error('UNIQUE constraint failed: task_groups.name'), text: null },
    { name: 'a bare text', error: 'UNIQUE constraint failed: task_groups.name', text: null },
    { name: 'nothing', error: undefined, text: null },
    { name: 'a message for the user', error: new PlainFailure('内容太长'), text: '内容太长' },
  ])('$name: $text', ({ error, text }) => {
    expect(knownFailureText(error)).toBe(text);
  });

  it('passes on the text limit\'s own words, which are written for the user', () => {
    const error = thrownBy(() => checkTextLength('字'.repeat(MAX_TEXT_CHARS + 1)));
    expect(knownFailureText(error)).toBe(`内容太长，没有保存：最多 ${MAX_TEXT_CHARS} 字，现在 ${MAX_TEXT_CHARS + 1} 字。`);
  });
});

describe('databaseCode', () => {
  it.each([
    [bridge(2067, 'x'), 2067],
    [bridge(14, 'unable to open database file'), 14],
    [new Error('(code: none)'), null],
    [{ message: '(code: 5)' }, null],
  ])('%s: %s', (error, code) => {
    expect(databaseCode(error)).toBe(code);
  });
});
