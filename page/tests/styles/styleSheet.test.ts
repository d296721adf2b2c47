// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { type Scheme, styledDocument, styleFiles, styleSheetText } from './styleSheet';

const tokens: Record<Scheme, Record<string, string>> = {
  light: {
    '--bg': '#f5f6f8',
    '--panel': '#fff',
    '--text': '#1f2430',
    '--text-2': '#8a93a6',
    '--line': '#e8ebf0',
    '--accent': '#4c6ef5',
    '--accent-soft': '#eef1fe',
    '--danger': '#e03131',
    '--radius': '12px',
    '--shadow': '0 8px 28px #1f243014',
  },
  dark: {
    '--bg': '#16181d',
    '--panel': '#1f232b',
    '--text': '#e8ebf0',
    '--text-2': '#7d8698',
    '--line': '#2a2f3a',
    '--accent': '#7b95ff',
    '--accent-soft': '#252c40',
    '--danger': '#ff6b6b',
    '--radius': '12px',
    '--shadow': '0 8px 28px #00000059',
  },
};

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
    <div class="composer"><input></div>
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
  ['.entry-wrap', 'background-color', '--panel'],
  ['.entry-wrap', 'box-shadow', '--shadow'],
];

describe.each(['light', 'dark'] as const)('the %s scheme', (scheme) => {
  it('defines every token on the document root', () => {
    const page = styledDocument(scheme, '');
    try {
      const root = page.root();
      for (const [name, value] of Object.entries(tokens[scheme])) expect([name, root.getPropertyValue(name).trim()]).toEqual([name, value]);
    } finally {
      page.close();
    }
  });

  it('gives the key classes of both views their tokens', () => {
    const page = styledDocument(scheme, BOTH_VIEWS);
    try {
      const seen = looks.map(([selector, property]) => [selector, property, page.style(selector).getPropertyValue(property)]);
      const wanted = looks.map(([selector, property, look]) => [selector, property, tokens[scheme][look] ?? look]);
      expect(seen).toEqual(wanted);
    } finally {
      page.close();
    }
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
      'btn', 'entry-wrap', 'entry-input',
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
