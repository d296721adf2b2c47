import type { TaskGroup } from '../../lib/store/types';
import type { BoardModel } from './boardModel';
import { NewGroupInput } from './NewGroupInput';

interface Props {
  model: BoardModel;
  groups: readonly TaskGroup[];
  selectedGroupId: number | null;
  addingGroup: boolean;
  newGroupName: string;
}

export function GroupBar({ model, groups, selectedGroupId, addingGroup, newGroupName }: Props) {
  return (
    <div class="group-bar">
      <button class={selectedGroupId === null ? 'chip on' : 'chip'} onClick={() => model.selectGroup(null)}>
        全部
      </button>
      {groups.map((group) => (
        <button
          key={group.id}
          class={selectedGroupId === group.id ? 'chip on' : 'chip'}
          title="右键删除分组"
          onClick={() => model.selectGroup(group.id)}
          onContextMenu={(e) => {
            e.preventDefault();
            model.askConfirm({ kind: 'group', group });
          }}
        >
          <span class="dot" style={{ background: group.color }} />
          {group.name}
        </button>
      ))}
      {addingGroup ? (
        <NewGroupInput model={model} name={newGroupName} />
      ) : (
        <button class="chip chip-add" title="新建分组" onClick={() => model.startAddingGroup()}>
          ＋
        </button>
      )}
    </div>
  );
}
