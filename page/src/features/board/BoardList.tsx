import { useMemo, useRef } from 'preact/hooks';
import type { Task } from '../../lib/store/types';
import type { BoardModel } from './boardModel';
import { type BoardState, visibleHistorySections, visibleOpenTasks } from './boardState';
import { HistorySection } from './HistorySection';
import { TaskRow } from './TaskRow';
import { useHistoryWindow } from './useHistoryWindow';

// One list element for both tabs and every reload, so its scroll position survives a refresh.
export function BoardList({ model, state }: { model: BoardModel; state: BoardState }) {
  const { tab, todayTasks, doneTasks, groups, selectedGroupId } = state;
  const list = useRef<HTMLDivElement>(null);
  // Recomputed only when their inputs change, so unchanged sections reach HistorySection as before.
  const openTasks = useMemo(() => visibleOpenTasks(state), [todayTasks, selectedGroupId]);
  const sections = useMemo(() => visibleHistorySections(state), [groups, doneTasks, selectedGroupId]);
  const counts = useMemo(() => sections.map((section) => section.tasks.length), [sections]);
  const { ranges, rowHeight } = useHistoryWindow(list, counts, tab === 'history');
  const removeTodo = useMemo(() => (task: Task) => void model.removeTodoTask(task), [model]);
  const askDeleteDone = useMemo(() => (task: Task) => model.askConfirm({ kind: 'history-task', task }), [model]);

  let content;
  if (tab === 'todo') {
    content =
      openTasks.length === 0 ? (
        <div class="empty">今天没有待办 🎉</div>
      ) : (
        openTasks.map((task) => (
          <TaskRow key={task.id} task={task} model={model} history={false} onDelete={removeTodo} />
        ))
      );
  } else {
    content =
      doneTasks.length === 0 ? (
        <div class="empty">还没有已完成记录</div>
      ) : (
        sections.map((section, i) => (
          <HistorySection
            key={section.groupId ?? 'ungrouped'}
            section={section}
            rows={ranges[i]}
            rowHeight={rowHeight}
            model={model}
            onDelete={askDeleteDone}
          />
        ))
      );
  }
  return (
    <div class="list" ref={list}>
      {content}
    </div>
  );
}
