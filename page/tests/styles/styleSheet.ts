// The page's style sheet as the build gathers it, and a document styled by it in either scheme.
import { readFileSync } from 'node:fs';
import { Window } from 'happy-dom';

const STYLES = new URL('../../src/styles/', import.meta.url);

export interface StyleFile {
  path: string;
  text: string;
}

/** Every file the style sheet is made of, in the order of its imports. */
export function styleFiles(entry = 'page.css'): StyleFile[] {
  const text = readFileSync(new URL(entry, STYLES), 'utf8');
  const files: StyleFile[] = [{ path: entry, text }];
  for (const [, imported] of text.matchAll(/@import\s+'([^']+)'\s*;/g)) {
    files.push(...styleFiles(new URL(imported, new URL(entry, STYLES)).href.slice(STYLES.href.length)));
  }
  return files;
}

/** The whole style sheet with its imports in place. */
export function styleSheetText(): string {
  return styleFiles()
    .map((f) => f.text.replace(/@import\s+'[^']+'\s*;/g, ''))
    .join('\n');
}

export type Scheme = 'light' | 'dark';

// happy-dom drops rules for the root element that sit inside a matching media block. The media
// conditions are still judged by its own matchMedia: the blocks that match are unwrapped, the
// others left out, and what stays is plain rules in their original order.
function withMatchingMedia(css: string, win: Window): string {
  let out = '';
  let at = 0;
  for (const match of css.matchAll(/@media([^{]+)\{/g)) {
    const start = match.index;
    let depth = 1;
    let end = start + match[0].length;
    while (depth > 0) {
      const ch = css[end++];
      if (ch === '{') depth++;
      else if (ch === '}') depth--;
    }
    out += css.slice(at, start);
    if (win.matchMedia(match[1].trim()).matches) out += css.slice(start + match[0].length, end - 1);
    at = end;
  }
  return out + css.slice(at);
}

/** A document in a window whose system asks for `scheme`, styled by the page's style sheet. */
export function styledDocument(scheme: Scheme, body: string) {
  const win = new Window({ settings: { device: { prefersColorScheme: scheme } } });
  const doc = win.document;
  const style = doc.createElement('style');
  style.textContent = withMatchingMedia(styleSheetText(), win);
  doc.head.append(style);
  doc.body.innerHTML = body;
  return {
    style: (selector: string) => {
      const element = doc.querySelector(selector);
      if (!element) throw new Error(`nothing matches ${selector}`);
      return win.getComputedStyle(element);
    },
    root: () => win.getComputedStyle(doc.documentElement),
    /** Gives the keyboard focus to the first element matching `selector`. */
    focus: (selector: string) => (doc.querySelector(selector) as unknown as { focus(): void } | null)?.focus(),
    doc,
    close: () => win.close(),
  };
}
