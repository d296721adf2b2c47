// @vitest-environment node
import { readFileSync } from 'node:fs';
import { Window } from 'happy-dom';
import { describe, expect, it } from 'vitest';

const source = readFileSync(new URL('../../index.html', import.meta.url), 'utf8');
const page = new new Window().DOMParser().parseFromString(source, 'text/html') as unknown as Document;

describe('the page document', () => {
  it('is Chinese, UTF-8, device-wide at scale 1.0 and titled Quillet', () => {
    expect(page.documentElement.getAttribute('lang')).toBe('zh-CN');
    expect(page.head.querySelector('meta[charset]')?.getAttribute('charset')).toBe('UTF-8');
    expect(page.head.querySelector('meta[name="viewport"]')?.getAttribute('content')).toBe(
      'width=device-width, initial-scale=1.0',
    );
    expect(page.title).toBe('Quillet');
  });

  it('loads its script as a module from the head', () => {
    const scripts = [...page.querySelectorAll('script')];
    expect(scripts.map((s) => [s.parentElement?.tagName, s.type, s.getAttribute('src')])).toEqual([
      ['HEAD', 'module', '/src/app/main.tsx'],
    ]);
  });

  it('holds in its body only an empty block with the id "root"', () => {
    const children = [...page.body.children];
    expect(children.map((c) => c.outerHTML)).toEqual(['<div id="root"></div>']);
    expect(page.body.textContent?.trim()).toBe('');
  });
});
