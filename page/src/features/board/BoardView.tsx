// The board window's view: today's open tasks, the history of completed ones, group chips, a line
// for new tasks and the window's own controls.
import { confirmText } from './boardState';
import { BoardList } from './BoardList';
import { Composer } from './Composer';
import { ConfirmDialog } from './ConfirmDialog';
import { GroupBar } from './GroupBar';
import { RolloverBanner } from './RolloverBanner';
import { TitleBar } from './TitleBar';
import { UndoBar } from './UndoBar';
import { useBoard } from './useBoard';

export function BoardView() {
  const { model, state } = useBoard();
  const { tab, pendingConfirm } = state;
  return (
    <div class="shell">
      <TitleBar
        model={model}
        tab={tab}
        count={tab === 'todo' ? state.todayTasks.length : state.doneTasks.length}
        clickThrough={state.clickThrough}
        pinMode={state.pinMode}
      />
      <RolloverBanner count={state.rolledCount} onClose={() => model.closeBanner()} />
      <GroupBar
        model={model}
        groups={state.groups}
        selectedGroupId={state.selectedGroupId}
        addingGroup={state.addingGroup}
        newGroupName={state.newGroupName}
      />
      <BoardList model={model} state={state} />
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
