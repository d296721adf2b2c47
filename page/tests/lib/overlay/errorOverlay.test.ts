import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  DOCKED_ATTRIBUTE,
  DOCKED_STYLE,
  installErrorOverlay,
  OVERLAY_STYLE,
  rejectionMessage,
  showErrorOverlay,
} from '../../../src/lib/overlay/errorOverlay';

const bands = () => [...document.querySelectorAll<HTMLElement>('#global-error')];

/** A rejection event as the web view dispatches it for a promise nobody handled. */
function rejection(reason: unknown): Event {
  return Object.assign(new Event('unhandledrejection'), { reason });
}

let consoleError: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  consoleError.mockRestore();
  document.body.innerHTML = '';
  document.documentElement.removeAttribute(DOCKED_ATTRIBUTE);
});

describe('showErrorOverlay', () => {
  it('shows the message in a red band over the page and writes it to the console', () => {
    document.body.innerHTML = '<div id="root"><div class="modal-mask"></div></div>';

    showErrorOverlay('UNIQUE constraint failed: task_groups.name');

    const [band] = bands();
    expect(band.textContent).toBe('UNIQUE constraint failed: task_groups.name');
    expect(band.getAttribute('style')).toBe(
      'position:fixed;top:0;left:0;right:0;z-index:9999;background:#e03131;color:#fff;' +
        'font:12px/1.5 Consolas,monospace;padding:4px 10px;white-space:pre-wrap;word-break:break-all;' +
        'max-height:40vh;overflow:auto;cursor:pointer',
    );
    expect(band.title).toBe('点击关闭');
    expect(band.tagName).toBe('DIV');
    expect(band.parentElement).toBe(document.body);
    expect(document.body.lastElementChild).toBe(band);
    expect(consoleError.mock.calls).toEqual([['UNIQUE constraint failed: task_groups.name']]);
  });

  it('two failures in a row leave one band with the second message', () => {
    showErrorOverlay('first');
    showErrorOverlay('second');
    expect(bands().map((b) => b.textContent)).toEqual(['second']);
    expect(consoleError.mock.calls).toEqual([['first'], ['second']]);
  });

  it('a click removes the band; the next failure shows a new one', () => {
    showErrorOverlay('first');
    const first = bands()[0];
    first.click();
    expect(bands()).toEqual([]);

    showErrorOverlay('second');
    const [second] = bands();
    expect(second).not.toBe(first);
    expect(second.textContent).toBe('second');
    expect(second.getAttribute('style')).toBe(OVERLAY_STYLE);
    second.click();
    expect(bands()).toEqual([]);
  });

  it('shows markup in a message as text', () => {
    showErrorOverlay('<b>no</b>\nsecond line');
    expect(bands()[0].textContent).toBe('<b>no</b>\nsecond line');
    expect(bands()[0].children).toHaveLength(0);
  });
});

describe('what a rejection says', () => {
  class Named {
    toString() {
      return 'named thing';
    }
  }
  it.each([
    { name: 'a text reason as it is', reason: 'database is locked', text: 'database is locked' },
    { name: 'the empty text as it is', reason: '', text: '' },
    { name: "an error's message", reason: new Error('no such table: tasks'), text: 'no such table: tasks' },
    { name: 'any object with a message', reason: { message: 'bridge: closed' }, text: 'bridge: closed' },
    { name: 'a message that is not text, converted', reason: { message: 42 }, text: '42' },
    { name: 'an empty message is still the message', reason: new Error(''), text: '' },
    { name: 'an object without a message, converted', reason: { code: 5 }, text: '[object Object]' },
    { name: 'an object without a message, by its own conversion', reason: new Named(), text: 'named thing' },
    { name: 'null', reason: null, text: 'null' },
    { name: 'nothing', reason: undefined, text: 'undefined' },
    { name: 'a number', reason: 7, text: '7' },
    { name: 'an object that cannot be converted', reason: Object.create(null), text: '[object Object]' },
  ])('$name', ({ reason, text }) => {
    expect(rejectionMessage(reason)).toBe(text);
  });

  it('a message that is null or absent falls back to the reason itself', () => {
    const reason = { message: null, toString: () => 'the reason' };
    expect(rejectionMessage(reason)).toBe('the reason');
  });
});

describe('the triggers', () => {
  // One window per test: the triggers are installed once per window.
  let win: Window;
  beforeEach(() => {
    const frame = document.createElement('iframe');
    document.body.append(frame);
    win = frame.contentWindow as unknown as Window;
  });
  const frameBands = () => [...win.document.querySelectorAll('#global-error')].map((b) => b.textContent);

  it('an unhandled rejection and an uncaught error reach the band of their window', () => {
    installErrorOverlay(win);

    win.dispatchEvent(rejection(new Error('addTask failed')));
    expect(frameBands()).toEqual(['addTask failed']);

    win.dispatchEvent(new ErrorEvent('error', { message: 'Uncaught TypeError: x is undefined' }));
    expect(frameBands()).toEqual(['Uncaught TypeError: x is undefined']);
    expect(bands()).toEqual([]);
  });

  it('a rejection with an object without a message shows it converted to text', () => {
    installErrorOverlay(win);
    win.dispatchEvent(rejection({ code: 1 }));
    expect(frameBands()).toEqual(['[object Object]']);
  });

  it('installing twice still shows each failure once', () => {
    installErrorOverlay(win);
    installErrorOverlay(win);
    win.dispatchEvent(rejection('once'));
    expect(consoleError.mock.calls).toEqual([['once']]);
  });

  it('importing the module installs nothing: a failure before the triggers shows no band', () => {
    // The page's own window, where the module was imported above.
    window.dispatchEvent(rejection('early'));
    expect(bands()).toEqual([]);
    expect(consoleError).not.toHaveBeenCalled();
  });
});

describe('in a view that docks the band', () => {
  const declarations = (style: string) => new Map(style.split(';').map((d) => d.split(/:(.*)/s) as [string, string]));

  it('takes the top of the page\'s column instead of lying over the view, with the same look', () => {
    document.documentElement.setAttribute(DOCKED_ATTRIBUTE, '');
    showErrorOverlay('error returned from database: (code: 1) no such table: tasks');

    const [band] = bands();
    expect(band.getAttribute('style')).toBe(DOCKED_STYLE);
    const [docked, over] = [declarations(DOCKED_STYLE), declarations(OVERLAY_STYLE)];
    expect([docked.get('position'), docked.get('order'), docked.has('max-height'), docked.get('overflow')]).toEqual([
      'relative',
      '-1',
      false,
      'auto',
    ]);
    for (const look of ['background', 'color', 'font', 'white-space', 'word-break', 'cursor']) {
      expect([look, docked.get(look)]).toEqual([look, over.get(look)]);
    }
    expect(band.title).toBe('点击关闭');
  });

  it('lies over the page again once the view stops docking it', () => {
    document.documentElement.setAttribute(DOCKED_ATTRIBUTE, '');
    showErrorOverlay('first');
    document.documentElement.removeAttribute(DOCKED_ATTRIBUTE);
    showErrorOverlay('second');
    expect(bands().map((b) => [b.textContent, b.getAttribute('style')])).toEqual([['second', OVERLAY_STYLE]]);
  });
});
