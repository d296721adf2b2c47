import { useRef } from 'preact/hooks';
import type { BoardModel } from './boardModel';
import type { Tab } from './boardState';
import type { HistorySearchState } from './useHistorySearch';
import { useTooltipFollows } from './useTooltipFollows';

const pinLooks: Record<string, { glyph: string; title: string }> = {
  none: { glyph: '📌', title: '普通窗口 → 点击切换为「始终置顶」' },
  top: { glyph: '📍', title: '始终置顶 → 点击切换为「贴桌面」' },
  desktop: { glyph: '🖥️', title: '贴桌面 → 点击切换回「普通窗口」' },
};

interface Props {
  model: BoardModel;
  tab: Tab;
  count: number;
  clickThrough: boolean;
  pinMode: string;
  search: HistorySearchState;
}

// Glyph buttons are named by their titles, and the two switches tell whether they are on.
export function TitleBar({ model, tab, count, clickThrough, pinMode, search }: Props) {
  const history = tab === 'history';
  const pin = Object.hasOwn(pinLooks, pinMode) ? pinLooks[pinMode] : undefined;
  const historyTitle = history ? '返回待办列表' : '查看已完成历史';
  const ghostTitle = clickThrough ? '鼠标穿透中（鼠标移到标题栏点击可取消）' : '鼠标穿透';
  const clock = useRef<HTMLButtonElement>(null);
  const ghost = useRef<HTMLButtonElement>(null);
  const pinButton = useRef<HTMLButtonElement>(null);
  useTooltipFollows(clock, historyTitle);
  useTooltipFollows(ghost, ghostTitle);
  useTooltipFollows(pinButton, pin?.title);
  return (
    <div class="titlebar" data-drag-region="true">
      <span class="app-title" data-drag-region="true">
        {history ? '已完成' : '待办'}
      </span>
      <span class="count-badge">{count}</span>
      {/* Acts on the list, not on the window: it sits by the count it narrows, apart from the
          window's own buttons. */}
      {history && (
        <button
          class={search.open ? 'search-btn on' : 'search-btn'}
          ref={search.button}
          title="搜索已完成"
          aria-label="搜索已完成"
          aria-expanded={search.open}
          onClick={() => (search.open ? search.close() : search.show())}
        >
          🔍
        </button>
      )}
      <span class="flex-spacer" data-drag-region="true" />
      <button
        class={history ? 'icon-btn on' : 'icon-btn'}
        ref={clock}
        title={historyTitle}
        aria-label={historyTitle}
        onClick={() => model.toggleTab()}
      >
        🕘
      </button>
      <button
        class={clickThrough ? 'icon-btn on' : 'icon-btn'}
        ref={ghost}
        title={ghostTitle}
        aria-label={ghostTitle}
        aria-pressed={clickThrough}
        onClick={() => void model.toggleClickThrough()}
      >
        👻
      </button>
      {/* Preact clears a dropped title to "" rather than removing it: a fresh button for a mode
          outside the three carries no title at all. */}
      <button
        key={pin ? 'pin' : 'pin-unknown'}
        class={pinMode === 'none' ? 'icon-btn' : 'icon-btn on'}
        ref={pinButton}
        title={pin?.title}
        aria-label={pin?.title ?? '窗口方式'}
        aria-pressed={pinMode !== 'none'}
        onClick={() => void model.cyclePinMode()}
      >
        {pin?.glyph}
      </button>
    </div>
  );
}
