// Lint for the page. Besides the usual rules it holds the folders to one direction of import:
// lib -> features -> app, and no feature reaching into another.
import js from '@eslint/js';
import { readdirSync } from 'node:fs';
import { URL } from 'node:url';
import tseslint from 'typescript-eslint';

const features = readdirSync(new URL('./src/features', import.meta.url), { withFileTypes: true })
  .filter((entry) => entry.isDirectory())
  .map((entry) => entry.name);

// Both spellings of a folder: reached through a parent (../app/x) or named on its own (./app).
const folder = (name) => [`**/${name}`, `**/${name}/**`];

const restrict = (files, group, message) => ({
  files,
  rules: { 'no-restricted-imports': ['error', { patterns: [{ group, message }] }] },
});

export default tseslint.config(
  { ignores: ['dist/**', 'coverage/**'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    rules: {
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
    },
  },
  restrict(['src/lib/**'], [...folder('features'), ...folder('app')], 'lib is the bottom layer: it imports neither features nor app.'),
  ...features.map((name) =>
    restrict(
      [`src/features/${name}/**`],
      [...folder('app'), ...features.filter((other) => other !== name).flatMap(folder)],
      'A feature imports lib only: never app, never another feature.',
    ),
  ),
);
