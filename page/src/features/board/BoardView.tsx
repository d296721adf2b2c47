// The board window's view: today's open tasks, the history of completed ones, group chips, a line
// for new tasks and the window's own controls.
import { confirmText } from './boardState';
import { BoardList } from './BoardList';
import { Composer } from './Composer';
import { ConfirmDialog } from './ConfirmDialog';
import { GroupBar } from './GroupBar';
import { HistorySearch } from './HistorySearch';
import { RolloverBanner } from './RolloverBanner';
import { TitleBar } from './TitleBar';
import { UndoBar } from './UndoBar';
import { useBoard } from './useBoard';
import { useHistorySearch } from './useHistorySearch';

export function BoardView() {
  const { model, state } = useBoard();
  const { tab, pendingConfirm } = state;
  const search = useHistorySearch(model, tab, state.doneTasks, pendingConfirm !== null);
  return (
    <div class="shell">
      <TitleBar
        model={model}
        tab={tab}
        count={tab === 'todo' ? state.todayTasks.length : search.found.length}
        clickThrough={state.clickThrough}
        pinMode={state.pinMode}
        search={search}
      />
      <RolloverBanner count={state.rolledCount} onClose={() => model.closeBanner()} />
      <GroupBar
        model={model}
        groups={state.groups}
        selectedGroupId={state.selectedGroupId}
        addingGroup={state.addingGroup}
        newGroupName={state.newGroupName}
      />
      {tab === 'history' && search.open && <HistorySearch search={search} />}
      <BoardList model={model} state={{ ...state, doneTasks: search.found }} search={search.words} />
      <UndoBar model={model} deleted={state.deleted} />
      {tab === 'todo' && <Composer model={model} text={state.composerText} />}
      {pendingConfirm !== null && (
        <ConfirmDialog
          text={confirmText(state, pendingConfirm)}
          confirmLabel={pendingConfirm.kind === 'history-clear' ? '清空' : '删除'}
          onCancel={() => model.dismissConfirm()}
          onConfirm={() => void model.confirm()}
        />
      )}
    </div>
  );
}
