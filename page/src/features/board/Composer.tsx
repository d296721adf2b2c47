import type { BoardModel } from './boardModel';

export function Composer({ model, text }: { model: BoardModel; text: string }) {
  return (
    <div class="composer">
      <input
        placeholder="添加待办，回车保存…"
        value={text}
        onInput={(e) => model.setComposerText(e.currentTarget.value)}
        onKeyDown={(e) => {
          // An Enter that confirms an input method's candidate is not a submit.
          if (e.key === 'Enter' && !e.isComposing) void model.submitComposer();
        }}
      />
    </div>
  );
}
