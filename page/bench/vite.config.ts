// The board bench's page: the real board, store, host channel and style sheet under a driver the
// bench program calls. Built apart from the program's page (`vite build bench --config
// bench/vite.config.ts`), which stays as it was.
import { defineConfig } from 'vite';

export default defineConfig({
  // Component names survive minifying, so renders can be counted by name.
  esbuild: { jsx: 'automatic', jsxImportSource: 'preact', keepNames: true },
  build: {
    assetsInlineLimit: 0,
    modulePreload: false,
    target: 'es2022',
  },
});
