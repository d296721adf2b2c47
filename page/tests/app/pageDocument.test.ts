// @vitest-environment node
// The document both windows load, as the build makes it from index.html: what it pulls in, from
// where, and the settings a page shown in a desktop window depends on.
import { Window } from 'happy-dom';
import { build, type Rollup } from 'vite';
import { beforeAll, describe, expect, it } from 'vitest';

const ROOT = new URL('../..', import.meta.url).pathname;

let output: (Rollup.OutputChunk | Rollup.OutputAsset)[];
let html: string;
let page: Document;

beforeAll(async () => {
  // Built as the program's build does it (the same config), only kept in memory.
  const built = await build({ root: ROOT, logLevel: 'silent', build: { write: false } });
  output = (Array.isArray(built) ? built[0] : (built as Rollup.RollupOutput)).output;
  const doc = output.find((f) => f.fileName === 'index.html');
  if (doc?.type !== 'asset') throw new Error('the build made no index.html');
  html = String(doc.source);
  page = new new Window().DOMParser().parseFromString(html, 'text/html') as unknown as Document;
}, 60_000);

const file = (path: string | null) => output.find((f) => `/${f.fileName}` === path);

describe('the page document', () => {
  it("runs the page's start-up as a module script from the head", () => {
    const scripts = [...page.querySelectorAll('script')];
    expect(scripts).toHaveLength(1);
    const [script] = scripts;
    expect(script.parentElement?.tagName).toBe('HEAD');
    // A module waits for the whole document, so the start-up finds #root wherever the tag sits.
    expect(script.type).toBe('module');
    const chunk = file(script.getAttribute('src'));
    expect(chunk?.type).toBe('chunk');
    expect((chunk as Rollup.OutputChunk).moduleIds).toContain(`${ROOT}src/app/main.tsx`);
  });

  it('links the style sheet its start-up imports, from the head', () => {
    const links = [...page.querySelectorAll('link[rel="stylesheet"]')];
    expect(links.map((l) => l.parentElement?.tagName)).toEqual(['HEAD']);
    const sheet = file(links[0].getAttribute('href'));
    expect(sheet?.type).toBe('asset');
    const entry = output.find((f): f is Rollup.OutputChunk => f.type === 'chunk' && f.isEntry)!;
    expect(entry.moduleIds).toContain(`${ROOT}src/styles/page.css`);
    expect([...(entry.viteMetadata?.importedCss ?? [])]).toEqual([sheet!.fileName]);
  });

  it('asks for nothing from outside the program: every file it names is one the build made', () => {
    const named = [...page.querySelectorAll('[src], [href]')].map((e) => e.getAttribute('src') ?? e.getAttribute('href'));
    // Absolute paths: the host serves the files from the root of the page's own origin.
    expect(named.filter((path) => !path?.startsWith('/') || path.startsWith('//') || !file(path))).toEqual([]);
    const sheets = output.filter((f): f is Rollup.OutputAsset => f.fileName.endsWith('.css'));
    expect(sheets.flatMap((s) => String(s.source).match(/url\(|@import/g) ?? [])).toEqual([]);
  });

  it('is Chinese, UTF-8 early enough to count, device-wide at scale 1 and titled Quillet', () => {
    expect(page.documentElement.getAttribute('lang')).toBe('zh-CN');
    const charset = page.head.querySelector('meta[charset]');
    expect(charset?.getAttribute('charset')?.toUpperCase()).toBe('UTF-8');
    // A browser looks for the character set only in the first 1024 bytes.
    expect(new TextEncoder().encode(html.slice(0, html.search(/<meta charset/i))).length).toBeLessThan(1024);
    const viewport = Object.fromEntries(
      (page.head.querySelector('meta[name="viewport"]')?.getAttribute('content') ?? '')
        .split(',')
        .map((pair) => pair.split('=').map((s) => s.trim())),
    );
    expect([viewport.width, Number(viewport['initial-scale'])]).toEqual(['device-width', 1]);
    expect(page.title).toBe('Quillet');
  });

  it('shows nothing of its own: the body holds only the empty block the views are drawn in', () => {
    const children = [...page.body.children];
    expect(children.map((c) => [c.tagName, c.id, c.childNodes.length])).toEqual([['DIV', 'root', 0]]);
    expect(page.body.textContent?.trim()).toBe('');
  });
});
