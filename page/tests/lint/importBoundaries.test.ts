// @vitest-environment node
// The lint rule that keeps imports flowing lib -> features -> app, run on snippets that are never
// written to disk, each linted as if it sat at the given path.
import { ESLint } from 'eslint';
import { describe, expect, it } from 'vitest';

const eslint = new ESLint({ cwd: new URL('../..', import.meta.url).pathname });

async function restrictedImports(filePath: string, code: string): Promise<string[]> {
  const [result] = await eslint.lintText(code, { filePath });
  return result.messages.filter((m) => m.ruleId === 'no-restricted-imports').map((m) => m.message);
}

describe('import boundaries', () => {
  it.each([
    ['src/lib/host/x.ts', "import { RootView } from '../../app/RootView';"],
    ['src/lib/store/x.ts', "import { BoardView } from '../../features/board/BoardView';"],
    ['src/lib/x.ts', "export { startPage } from './../app/startPage';"],
    ['src/features/board/x.ts', "import { startPage } from '../../app/startPage';"],
    ['src/features/board/parts/x.ts', "import { RootView } from '../../../app/RootView';"],
    ['src/features/board/x.ts', "import { QuickEntryView } from '../quick-entry/QuickEntryView';"],
    ['src/features/quick-entry/x.ts', "import { BoardView } from '../../features/board/BoardView';"],
  ])('%s may not: %s', async (file, code) => {
    expect(await restrictedImports(file, code)).toHaveLength(1);
  });

  it.each([
    ['src/features/board/x.ts', "import { usePageScope } from '../../lib/page/PageContext';"],
    ['src/features/board/x.ts', "import { Row } from './Row';"],
    ['src/lib/page/x.ts', "import type { TaskStore } from '../store/taskStore';"],
    ['src/app/x.ts', "import { BoardView } from '../features/board/BoardView';"],
    ['src/app/x.ts', "import { startPage } from './startPage';"],
    ['tests/app/x.test.ts', "import { startPage } from '../../src/app/startPage';"],
  ])('%s may: %s', async (file, code) => {
    expect(await restrictedImports(file, code)).toEqual([]);
  });
});
