import { useRef } from 'preact/hooks';
import type { TaskGroup } from '../../lib/store/types';
import type { BoardModel } from './boardModel';
import { NewGroupInput } from './NewGroupInput';
import { useChipScroll } from './useChipScroll';

interface Props {
  model: BoardModel;
  groups: readonly TaskGroup[];
  selectedGroupId: number | null;
  addingGroup: boolean;
  newGroupName: string;
}

const chipClass = (on: boolean) => (on ? 'chip on' : 'chip');

// The keys that open a focused element's context menu.
const isMenuKey = (e: KeyboardEvent) => e.key === 'ContextMenu' || (e.key === 'F10' && e.shiftKey);

export function GroupBar({ model, groups, selectedGroupId, addingGroup, newGroupName }: Props) {
  const scroller = useRef<HTMLDivElement>(null);
  const { hidden, onWheel, onScroll } = useChipScroll(scroller, groups);
  const askDelete = (e: Event, group: TaskGroup) => {
    e.preventDefault();
    model.askConfirm({ kind: 'group', group });
  };
  const cues = `${hidden.before ? ' more-before' : ''}${hidden.after ? ' more-after' : ''}`;
  return (
    <div class="group-bar">
      <div ref={scroller} class={`group-chips${cues}`} onWheel={onWheel} onScroll={onScroll}>
        <button class={chipClass(selectedGroupId === null)} aria-pressed={selectedGroupId === null} onClick={() => model.selectGroup(null)}>
          全部
        </button>
        {groups.map((group) => (
          <button
            key={group.id}
            class={chipClass(selectedGroupId === group.id)}
            aria-pressed={selectedGroupId === group.id}
            title={`${group.name}\n右键删除分组`}
            onClick={() => model.selectGroup(group.id)}
            onContextMenu={(e) => askDelete(e, group)}
            onKeyDown={(e) => isMenuKey(e) && askDelete(e, group)}
          >
            <span class="dot" style={{ background: group.color }} />
            <span class="chip-name">{group.name}</span>
          </button>
        ))}
      </div>
      {addingGroup ? (
        <NewGroupInput model={model} name={newGroupName} />
      ) : (
        // A tip drawn by the page, not a title: it goes with the chip, where the system's tooltip
        // stayed up after the chip made way for the input.
        <button class="chip chip-add" aria-label="新建分组" data-tip="新建分组" onClick={() => model.startAddingGroup()}>
          ＋
        </button>
      )}
    </div>
  );
}
