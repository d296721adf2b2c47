import { defineConfig } from 'vitest/config';

export default defineConfig({
  esbuild: { jsx: 'automatic', jsxImportSource: 'preact' },
  build: {
    // The host embeds every built file; a single script and style sheet keep that table small.
    assetsInlineLimit: 0,
    modulePreload: false,
    target: 'es2022',
  },
  test: {
    environment: 'happy-dom',
    include: ['tests/**/*.test.ts', 'tests/**/*.test.tsx'],
    // A deadline only ends a hang: the tests that start the database bridge wait on a process
    // of their own, which a loaded machine may keep well past the default five seconds.
    testTimeout: 30_000,
    hookTimeout: 30_000,
  },
});
