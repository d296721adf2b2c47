import type { HistorySearchState } from './useHistorySearch';

// The search over the history. A word being composed in an input method is not searched for until
// it is committed: the letters typed for it are not what the user looks for.
export function HistorySearch({ search }: { search: HistorySearchState }) {
  const take = (e: Event) => search.setQuery((e.currentTarget as HTMLInputElement).value);
  return (
    <div class="hist-search" role="search">
      <span class="hist-search-glyph" aria-hidden="true">
        🔍
      </span>
      <input
        ref={search.input}
        type="text"
        aria-label="搜索已完成"
        placeholder="搜索已完成，空格隔开多个词"
        spellcheck={false}
        onInput={(e) => {
          if (!(e as InputEvent).isComposing) take(e);
        }}
        onCompositionEnd={take}
        onKeyDown={(e) => {
          if (e.key !== 'Escape') return;
          e.preventDefault();
          e.stopPropagation();
          search.close();
        }}
      />
      <button class="hist-search-close" title="关闭搜索" aria-label="关闭搜索" onClick={() => search.close()}>
        ×
      </button>
    </div>
  );
}
