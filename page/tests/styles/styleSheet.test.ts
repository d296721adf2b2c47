// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { contrast, luminance, type Rgba, rgba } from './colour';
import { type Scheme, styledDocument, styleFiles, styleSheetText } from './styleSheet';

// Enough of both views for every class below to match.
const BOTH_VIEWS = `
  <div class="shell">
    <div class="titlebar"><span class="app-title">待办</span><span class="count-badge">3</span>
      <span class="flex-spacer"></span><button class="icon-btn">🕘</button><button class="icon-btn on">📍</button></div>
    <div class="banner"><span>🌅</span><button class="banner-close">×</button></div>
    <div class="group-bar"><button class="chip">全部</button><button class="chip on"><span class="dot"></span>工作</button>
      <input class="chip-input"></div>
    <div class="list">
      <div class="task-item"><button class="checkbox"></button><span class="urgent-dot"></span>
        <span class="task-content">open</span><div class="task-actions"></div></div>
      <div class="task-item done"><button class="checkbox checked">✓</button><span class="task-content">done</span></div>
      <div class="empty">今天没有待办 🎉</div>
      <div class="hist-section"><div class="hist-head"><span class="hist-name">未分组</span><button class="hist-clear">清空</button></div></div>
    </div>
    <div class="undo-bar"><span class="undo-text">已删除「买菜」</span><button class="undo-btn">撤销</button></div>
    <div class="composer"><input></div>
    <div class="row-menu"><button class="row-menu-item">编辑</button><button class="row-menu-item on">不重复</button>
      <button class="row-menu-item danger">删除</button></div>
    <div class="modal-mask"><div class="modal"><div class="modal-text">?</div>
      <div class="modal-actions"><button class="btn">取消</button><button class="btn danger">删除</button></div></div></div>
  </div>
  <div class="entry-wrap"><input class="entry-input"></div>`;

/** [element, property, token or a fixed value]: where a key class takes its colours and shapes. */
const looks: [string, string, string][] = [
  ['body', 'background-color', '--bg'],
  ['body', 'color', '--text'],
  ['.shell', 'background-color', '--panel'],
  ['.count-badge', 'background-color', '--accent-soft'],
  ['.count-badge', 'color', '--accent'],
  ['.icon-btn', 'color', '--text-2'],
  ['.icon-btn.on', 'background-color', '--accent-soft'],
  ['.icon-btn.on', 'color', '--accent'],
  ['.banner', 'background-color', '--accent-soft'],
  ['.banner', 'color', '--accent'],
  ['.chip', 'background-color', '--bg'],
  ['.chip', 'color', '--text-2'],
  ['.chip.on', 'background-color', '--accent-soft'],
  ['.chip.on', 'color', '--accent'],
  ['.chip.on', 'border-top-color', '--accent'],
  ['.chip-input', 'background-color', '--bg'],
  ['.chip-input', 'border-top-color', '--accent'],
  ['.checkbox', 'border-top-color', '--text-2'],
  ['.checkbox', 'color', '#fff'],
  ['.checkbox.checked', 'background-color', '--accent'],
  ['.checkbox.checked', 'border-top-color', '--accent'],
  ['.urgent-dot', 'background-color', '--danger'],
  ['.task-item.done .task-content', 'color', '--text-2'],
  ['.empty', 'color', '--text-2'],
  ['.hist-head', 'color', '--text-2'],
  ['.hist-clear', 'color', '--text-2'],
  ['.composer input', 'background-color', '--bg'],
  ['.composer input', 'border-top-color', '--line'],
  ['.modal-mask', 'background-color', '#1f243059'],
  ['.modal', 'background-color', '--panel'],
  ['.modal', 'border-top-left-radius', '--radius'],
  ['.modal', 'box-shadow', '--shadow'],
  ['.modal-text', 'color', '--text'],
  ['.btn', 'background-color', '--bg'],
  ['.btn', 'color', '--text-2'],
  ['.btn.danger', 'background-color', '--danger'],
  ['.btn.danger', 'color', '#fff'],
  ['.row-menu', 'background-color', '--panel'],
  ['.row-menu', 'box-shadow', '--shadow'],
  ['.undo-bar', 'background-color', '--accent-soft'],
  ['.entry-wrap', 'background-color', '--panel'],
  ['.entry-wrap', 'box-shadow', '--shadow'],
];

type Look = [selector: string, property: string];

/**
 * [what, its ink, what it stands on, the least contrast ratio]. 7 is WCAG's enhanced ratio for
 * body text, 3 its least for large text and for marks and controls. The small labels on the grey
 * chips and buttons and the white marks on coloured fills keep to 2.5: the look's light chips
 * measure 2.85 and its dark white-on-accent 2.77, and fainter than this they fade out.
 */
const legible: [string, Look, Look, number][] = [
  ['body text', ['body', 'color'], ['body', 'background-color'], 7],
  ['dialog text', ['.modal-text', 'color'], ['.modal', 'background-color'], 7],
  ['count badge', ['.count-badge', 'color'], ['.count-badge', 'background-color'], 3],
  ['roll-over banner', ['.banner', 'color'], ['.banner', 'background-color'], 3],
  ['selected chip', ['.chip.on', 'color'], ['.chip.on', 'background-color'], 3],
  ['active icon button', ['.icon-btn.on', 'color'], ['.icon-btn.on', 'background-color'], 3],
  ['idle icon button', ['.icon-btn', 'color'], ['.shell', 'background-color'], 3],
  ['empty list note', ['.empty', 'color'], ['.shell', 'background-color'], 3],
  ['urgent mark', ['.urgent-dot', 'background-color'], ['.shell', 'background-color'], 3],
  ['checked box', ['.checkbox.checked', 'background-color'], ['.shell', 'background-color'], 3],
  ['chip label', ['.chip', 'color'], ['.chip', 'background-color'], 2.5],
  ['plain button', ['.btn', 'color'], ['.btn', 'background-color'], 2.5],
  ['danger button', ['.btn.danger', 'color'], ['.btn.danger', 'background-color'], 2.5],
  ['check mark', ['.checkbox.checked', 'color'], ['.checkbox.checked', 'background-color'], 2.5],
  ['row menu item', ['.row-menu-item', 'color'], ['.row-menu', 'background-color'], 7],
  ['chosen row menu item', ['.row-menu-item.on', 'color'], ['.row-menu', 'background-color'], 3],
  ['row menu delete', ['.row-menu-item.danger', 'color'], ['.row-menu', 'background-color'], 3],
  ['undo bar text', ['.undo-bar', 'color'], ['.undo-bar', 'background-color'], 7],
  ['undo button', ['.undo-btn', 'color'], ['.undo-bar', 'background-color'], 3],
];

/** Every token the components' rules read, as `--name`. */
const usedTokens = [
  ...new Set(
    styleFiles()
      .filter((f) => f.path !== 'tokens.css')
      .flatMap((f) => [...f.text.matchAll(/var\((--[\w-]+)/g)].map((m) => m[1])),
  ),
].sort();

/** A token's value split into its colour, if it holds one, and the rest (lengths). */
function parts(value: string): { colour: Rgba | null; rest: string } {
  const hex = value.match(/#[0-9a-f]+\b/i);
  return { colour: hex ? rgba(hex[0]) : null, rest: value.replace(hex?.[0] ?? '', '').replace(/\s+/g, ' ').trim() };
}

function tokenValues(scheme: Scheme): Record<string, string> {
  const page = styledDocument(scheme, '');
  try {
    const root = page.root();
    return Object.fromEntries(usedTokens.map((name) => [name, root.getPropertyValue(name).trim()]));
  } finally {
    page.close();
  }
}

const schemes = { light: tokenValues('light'), dark: tokenValues('dark') };

describe.each(['light', 'dark'] as const)('the %s scheme', (scheme) => {
  it('defines every token the components use, as a colour, lengths, or lengths with a colour', () => {
    expect(usedTokens.length).toBeGreaterThan(0);
    const bad = Object.entries(schemes[scheme]).filter(([, value]) => {
      const { rest } = parts(value);
      const lengths = rest === '' || rest.split(' ').every((n) => /^-?\d+(\.\d+)?(px)?$/.test(n));
      return value === '' || !lengths;
    });
    expect(bad).toEqual([]);
  });

  it('gives the key classes of both views their tokens', () => {
    const page = styledDocument(scheme, BOTH_VIEWS);
    try {
      const seen = looks.map(([selector, property]) => [selector, property, page.style(selector).getPropertyValue(property)]);
      const wanted = looks.map(([selector, property, look]) => [selector, property, look.startsWith('--') ? schemes[scheme][look] : look]);
      expect(seen).toEqual(wanted);
    } finally {
      page.close();
    }
  });

  it('keeps what the views show readable against what it stands on', () => {
    const page = styledDocument(scheme, BOTH_VIEWS);
    try {
      const colourOf = ([selector, property]: Look) => rgba(page.style(selector).getPropertyValue(property));
      const weak = legible
        .map(([what, ink, ground, floor]) => [what, Math.round(contrast(colourOf(ink), colourOf(ground)) * 100) / 100, floor] as const)
        .filter(([, ratio, floor]) => ratio < floor);
      expect(weak).toEqual([]);
    } finally {
      page.close();
    }
  });

  it('ranks the inks: main text over secondary text over the faint lines, all seen on both surfaces', () => {
    const t = schemes[scheme];
    const ink = (name: string) => parts(t[name]).colour!;
    for (const surface of ['--bg', '--panel']) {
      const [text, text2, line] = ['--text', '--text-2', '--line'].map((name) => contrast(ink(name), ink(surface)));
      expect([surface, text > text2, text2 > line, line > 1]).toEqual([surface, true, true, true]);
    }
  });
});

describe.each(['light', 'dark'] as const)('the keyboard focus in the %s scheme', (scheme) => {
  // Where a focused control stands: the board, a hovered row or a chip, an active button.
  const grounds = ['--panel', '--bg', '--accent-soft'];

  it.each(['.icon-btn', '.checkbox', '.hist-clear', '.btn.danger', '.chip', '.undo-btn'])(
    'rings a focused %s at 3:1 or more against every surface it stands on',
    (selector) => {
      const page = styledDocument(scheme, BOTH_VIEWS);
      try {
        page.focus(selector);
        const look = page.style(selector);
        expect([look.getPropertyValue('outline-style'), parseFloat(look.getPropertyValue('outline-width')) >= 2]).toEqual(['solid', true]);
        const ring = rgba(look.getPropertyValue('outline-color'));
        const ratios = grounds.map((g) => [g, contrast(ring, parts(schemes[scheme][g]).colour!) >= 3]);
        expect(ratios).toEqual(grounds.map((g) => [g, true]));
      } finally {
        page.close();
      }
    },
  );

  it("keeps a row's hidden buttons rendered, so that Tab reaches them, and shows a section's clear button while it has the focus", () => {
    const page = styledDocument(scheme, BOTH_VIEWS);
    try {
      const actions = page.style('.task-actions');
      expect([actions.display, actions.visibility === 'hidden']).toEqual(['inline-flex', false]);
      expect(page.style('.hist-clear').opacity).toBe('0');
    } finally {
      page.close();
    }
    // A fresh document: the first one keeps the styles it computed before the focus moved.
    const focused = styledDocument(scheme, BOTH_VIEWS);
    try {
      focused.focus('.hist-clear');
      expect(focused.style('.hist-clear').opacity).toBe('1');
    } finally {
      focused.close();
    }
  });
});

describe('task rows', () => {
  it('start the text of a row without the urgent mark where a marked row starts it', () => {
    const page = styledDocument('light', BOTH_VIEWS);
    try {
      const px = (selector: string, property: string) => parseFloat(page.style(selector).getPropertyValue(property)) || 0;
      const marked = px('.urgent-dot', 'width') + px('.task-item', 'gap') + px('.task-item .task-content', 'margin-left');
      const plain = px('.task-item.done .task-content', 'margin-left');
      expect(plain).toBe(marked);
    } finally {
      page.close();
    }
  });
});

describe('switching to the dark scheme', () => {
  it('recolours every colour token and keeps every size', () => {
    const same = usedTokens.filter((name) => {
      const [light, dark] = [parts(schemes.light[name]), parts(schemes.dark[name])];
      return light.colour !== null && JSON.stringify(light.colour) === JSON.stringify(dark.colour);
    });
    const resized = usedTokens.filter((name) => parts(schemes.light[name]).rest !== parts(schemes.dark[name]).rest);
    expect({ same, resized }).toEqual({ same: [], resized: [] });
  });

  it('turns the surfaces dark under light text, where the light scheme has them light under dark text', () => {
    const l = (scheme: Scheme, name: string) => luminance(parts(schemes[scheme][name]).colour!);
    for (const surface of ['--bg', '--panel', '--accent-soft']) {
      expect([surface, l('light', surface) > l('light', '--text'), l('dark', surface) < l('dark', '--text')]).toEqual([surface, true, true]);
    }
  });

  it('gives the shadow more weight, as a dark ground swallows a faint one', () => {
    const alpha = (scheme: Scheme) => parts(schemes[scheme]['--shadow']).colour!.a;
    expect(alpha('dark')).toBeGreaterThan(alpha('light'));
  });
});

describe('the style sheet', () => {
  it('takes every colour from the tokens, bar the white marks and the dialog mask the look fixes', () => {
    const colour = /#[0-9a-f]{3,8}\b|\b(?:rgba?|hsla?|hwb|lab|lch|oklab|oklch|color)\(|(?<![\w-])(?:white|black|red|green|blue|gray|grey)(?![\w-])/gi;
    const outside = styleFiles()
      .filter((f) => f.path !== 'tokens.css')
      .flatMap((f) => [...f.text.replace(/\/\*[\s\S]*?\*\//g, '').matchAll(colour)].map((m) => `${f.path}: ${m[0]}`));
    expect(outside.sort()).toEqual(['board/dialog.css: #1f243059', 'board/dialog.css: #fff', 'board/dialog.css: #fff', 'board/tasks.css: #fff']);
  });

  it('styles every class the two views put on their elements', () => {
    const classes = [
      'shell', 'titlebar', 'app-title', 'count-badge', 'flex-spacer', 'icon-btn', 'on', 'danger', 'banner',
      'banner-close', 'group-bar', 'chip', 'dot', 'chip-add', 'chip-input', 'list', 'task-item', 'checkbox',
      'checked', 'urgent-dot', 'task-content', 'task-actions', 'done', 'empty', 'hist-section', 'hist-head',
      'hist-name', 'hist-count', 'hist-clear', 'composer', 'modal-mask', 'modal', 'modal-text', 'modal-actions',
      'btn', 'entry-wrap', 'entry-input', 'group-chips', 'more-before', 'more-after', 'chip-name', 'chip-input-wrap',
      'chip-problem',
    ];
    const css = styleSheetText();
    const unstyled = classes.filter((name) => !new RegExp(`\\.${name}(?![\\w-])`).test(css));
    expect(unstyled).toEqual([]);
  });

  it('names the fonts of the look first, then fallbacks a Linux desktop has for Chinese and emoji', () => {
    const page = styledDocument('light', '');
    try {
      const families = page
        .style('body')
        .getPropertyValue('font-family')
        .split(',')
        .map((f) => f.trim().replace(/^["']|["']$/g, ''));
      expect(families.slice(0, 5)).toEqual(['Segoe UI', 'Microsoft YaHei', 'system-ui', '-apple-system', 'sans-serif']);
      expect(families.slice(5)).toEqual(expect.arrayContaining(['WenQuanYi Micro Hei', 'Noto Color Emoji']));
    } finally {
      page.close();
    }
  });
});
