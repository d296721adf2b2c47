// The red band across the top of the window where every failure of the page ends: no view
// catches the host's or the store's failures, so they arrive here as unhandled rejections.

export const OVERLAY_ID = 'global-error';

// Inline, so the band looks the same whatever the style sheet does, or if it never loaded.
export const OVERLAY_STYLE =
  'position:fixed;top:0;left:0;right:0;z-index:9999;background:#e03131;color:#fff;' +
  'font:12px/1.5 Consolas,monospace;padding:4px 10px;white-space:pre-wrap;word-break:break-all;' +
  'max-height:40vh;overflow:auto;cursor:pointer';

export const OVERLAY_TITLE = '点击关闭';

/** Set on the root element by a view too short for a band over it: the band then takes the top
 * of the page's column and the view keeps the rest, so neither covers the other. */
export const DOCKED_ATTRIBUTE = 'data-overlay-docked';

// The same band in the flow: the view's style sheet lays the body out as a column, the band first.
// Its height is what the message needs, up to what the view leaves it, and it scrolls beyond.
export const DOCKED_STYLE =
  'position:relative;order:-1;flex:0 1 auto;min-height:0;z-index:9999;background:#e03131;color:#fff;' +
  'font:12px/1.5 Consolas,monospace;padding:3px 10px;white-space:pre-wrap;word-break:break-all;' +
  'overflow:auto;cursor:pointer';

const styleFor = (doc: Document) => (doc.documentElement.hasAttribute(DOCKED_ATTRIBUTE) ? DOCKED_STYLE : OVERLAY_STYLE);

/** Shows `message` in the overlay, replacing whatever it showed before. */
export function showErrorOverlay(message: string, doc: Document = document): void {
  console.error(message);
  let band = doc.getElementById(OVERLAY_ID);
  if (!band) {
    band = doc.createElement('div');
    band.id = OVERLAY_ID;
    band.title = OVERLAY_TITLE;
    const created = band;
    created.addEventListener('click', () => created.remove());
    doc.body.append(created);
  }
  band.setAttribute('style', styleFor(doc));
  band.textContent = message;
}

/** What the overlay says for a rejection's reason. */
export function rejectionMessage(reason: unknown): string {
  if (typeof reason === 'string') return reason;
  const message = typeof reason === 'object' && reason !== null ? (reason as { message?: unknown }).message : undefined;
  return textOf(message ?? reason);
}

// String() throws for an object without a prototype or with a throwing toString; the overlay must
// still say something rather than fail itself.
function textOf(value: unknown): string {
  try {
    return String(value);
  } catch {
    return Object.prototype.toString.call(value);
  }
}

const installed = new WeakSet<Window>();

/** Sends the window's unhandled rejections and uncaught errors to the overlay; once per window. */
export function installErrorOverlay(win: Window = window): void {
  if (installed.has(win)) return;
  installed.add(win);
  win.addEventListener('unhandledrejection', (event: PromiseRejectionEvent) =>
    showErrorOverlay(rejectionMessage(event.reason), win.document),
  );
  win.addEventListener('error', (event: ErrorEvent) => showErrorOverlay(textOf(event.message), win.document));
}
