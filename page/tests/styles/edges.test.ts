// @vitest-environment node
// Where the look meets its edges: the quick entry's own edge, the chip bar when it overflows, the
// new-group input's hint, and the quick entry's room for a failure's band.
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { DOCKED_ATTRIBUTE, DOCKED_STYLE } from '../../src/lib/overlay/errorOverlay';
import { contrast, type Rgba, rgba } from './colour';
import { type Scheme, styledDocument, styleFiles } from './styleSheet';

const file = (path: string) => styleFiles().find((f) => f.path === path)!.text;

/** The declarations of the first rule whose selector is exactly `selector`. */
function rule(css: string, selector: string): Record<string, string> {
  const at = css.indexOf(`${selector} {`);
  if (at < 0) return {};
  const body = css.slice(css.indexOf('{', at) + 1, css.indexOf('}', at));
  return Object.fromEntries(
    body
      .replace(/\/\*[\s\S]*?\*\//g, '')
      .split(';')
      .map((d) => d.split(/:(.*)/s).map((p) => p.trim()))
      .filter(([name]) => name)
      .map(([name, value]) => [name, value]),
  );
}

function token(scheme: Scheme, name: string): Rgba {
  const page = styledDocument(scheme, '');
  try {
    return rgba(page.root().getPropertyValue(name).trim());
  } finally {
    page.close();
  }
}

/** A colour as written in the style sheet: a token, or a mix of two tokens in sRGB. */
function resolve(scheme: Scheme, value: string): Rgba {
  const mix = value.match(/^color-mix\(in srgb, var\((--[\w-]+)\) (\d+)%, var\((--[\w-]+)\)\)$/);
  if (mix) {
    const [one, other, share] = [token(scheme, mix[1]), token(scheme, mix[3]), Number(mix[2]) / 100];
    const at = (k: 'r' | 'g' | 'b') => Math.round(one[k] * share + other[k] * (1 - share));
    return { r: at('r'), g: at('g'), b: at('b'), a: 1 };
  }
  const plain = value.match(/^var\((--[\w-]+)\)$/);
  if (plain) return token(scheme, plain[1]);
  return rgba(value);
}

describe.each(['light', 'dark'] as const)('the quick entry in the %s scheme', (scheme) => {
  it('has a 1 px edge that stands out from its own surface and from the board behind it', () => {
    const border = rule(file('quick-entry.css'), '.entry-wrap').border ?? '';
    const [width, style, ...colour] = border.split(' ');
    expect([width, style]).toEqual(['1px', 'solid']);
    const edge = resolve(scheme, colour.join(' '));
    for (const ground of ['--panel', '--bg']) {
      expect([ground, contrast(edge, token(scheme, ground)) >= 1.5]).toEqual([ground, true]);
    }
  });
});

describe('the quick entry with a failure shown', () => {
  it('lays the band above the bar, and the bar keeps a line of its own below it', () => {
    const page = styledDocument('light', '<div id="root"><div class="entry-wrap"><input class="entry-input"></div></div>');
    try {
      page.doc.documentElement.setAttribute(DOCKED_ATTRIBUTE, '');
      const band = page.doc.createElement('div');
      band.id = 'global-error';
      band.setAttribute('style', DOCKED_STYLE);
      page.doc.body.append(band);

      const body = page.style('body');
      expect([body.display, body.flexDirection]).toEqual(['flex', 'column']);
      const root = page.style('#root');
      expect(root.flexShrink).toBe('0');
      expect(parseFloat(root.flexBasis)).toBeGreaterThanOrEqual(24);
      const shown = page.style('#global-error');
      expect([shown.position, shown.order, shown.flexShrink, shown.overflow]).toEqual(['relative', '-1', '1', 'auto']);
    } finally {
      page.close();
    }
  });
});

describe('the chip bar', () => {
  const page = () =>
    styledDocument(
      'light',
      `<div class="group-bar"><div class="group-chips"><button class="chip"><span class="dot"></span>
       <span class="chip-name">名</span></button></div><button class="chip chip-add">＋</button></div>`,
    );

  it('scrolls only its chips, so the add chip and what shows under it are never clipped', () => {
    const p = page();
    try {
      expect(p.style('.group-chips').overflowX).toBe('auto');
      expect(['', 'visible']).toContain(p.style('.group-bar').overflowX);
      expect(p.style('.group-chips').minWidth).toBe('0');
    } finally {
      p.close();
    }
  });

  it('cuts a long name with an ellipsis', () => {
    const p = page();
    try {
      const name = p.style('.chip-name');
      expect([name.overflow, name.textOverflow, name.whiteSpace]).toEqual(['hidden', 'ellipsis', 'nowrap']);
      expect(parseFloat(name.maxWidth)).toBeGreaterThan(0);
    } finally {
      p.close();
    }
  });

  it('fades out at an end with hidden chips', () => {
    const css = file('board/groups.css');
    for (const cue of ['.group-chips.more-after', '.group-chips.more-before', '.group-chips.more-before.more-after']) {
      expect([cue, rule(css, cue)['mask-image'] ?? '']).toEqual([cue, expect.stringMatching(/transparent/)]);
    }
  });

  it('draws the add chip\'s tip from its own attribute', () => {
    expect(rule(file('board/groups.css'), '.chip-add:hover::after').content).toBe('attr(data-tip)');
  });
});

describe('the new-group input', () => {
  it('is wide enough for its whole hint', () => {
    const source = readFileSync(new URL('../../src/features/board/NewGroupInput.tsx', import.meta.url), 'utf8');
    const hint = source.match(/placeholder="([^"]+)"/)![1];
    const p = styledDocument('light', '<input class="chip-input">');
    try {
      const input = p.style('.chip-input');
      const size = parseFloat(input.fontSize);
      // A full-width character is one em; a Latin letter or a space well under 0.7 em in any UI font.
      const text = [...hint].reduce((sum, ch) => sum + (ch.codePointAt(0)! >= 0x2e80 ? 1 : 0.7) * size, 0);
      const frame = 2 * (parseFloat(input.paddingLeft) + parseFloat(input.borderLeftWidth));
      expect(input.width).toMatch(/px$/);
      expect(parseFloat(input.width)).toBeGreaterThanOrEqual(Math.ceil(text + frame));
    } finally {
      p.close();
    }
  });
});
