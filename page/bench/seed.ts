// The bench's data, written into the real database file through the page's store and the bridge:
// a few groups, 200 open tasks for today and 10,000 completed over some 250 days.
import type { Host } from '../src/lib/host/channel';
import type { TaskStore } from '../src/lib/store/taskStore';

export const GROUPS = ['工作', '家', '采购', '阅读', '健康', '财务'];
export const OPEN = 200;
export const DONE = 10000;

export interface Seeded {
  groups: number;
  open: number;
  done: number;
  /** An open task the bench completes and reopens to give each refresh one change. */
  probeTaskId: number;
}

export async function seed(host: Host, store: TaskStore): Promise<Seeded> {
  const db = await store.openDatabase();
  const today = store.todayString();
  for (const name of GROUPS) await store.addGroup(name);
  for (let i = 1; i <= OPEN; i++) {
    const group = i % 4 === 0 ? null : (i % GROUPS.length) + 1;
    await store.addTask(`第 ${i} 项：把快递从驿站取回来，顺便问一下寄件的价格`, group);
  }
  for (let id = 9; id <= OPEN; id += 9) await store.setTaskUrgent({ id }, true);
  // Completed as the page writes them: one every 37 minutes back from now, a quarter ungrouped.
  await host.invoke('db.execute', {
    db,
    query: `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${DONE})
      INSERT INTO tasks (content, done, urgent, group_id, due_date, completed_at)
      SELECT '已完成 ' || i || '：回复房东的来信，约好下周看房的时间', 1, i % 7 = 0,
             CASE WHEN i % 4 = 0 THEN NULL ELSE (i % ${GROUPS.length}) + 1 END,
             date($1, '-' || (i * 37 / 1440) || ' days'),
             strftime('%Y-%m-%dT%H:%M:%fZ', 'now', '-' || (i * 37) || ' minutes')
      FROM n`,
    values: [today],
  });
  const [groups, open, done] = [
    await store.listGroups(),
    await store.listOpenTasksForToday(),
    await store.listDoneTasks(),
  ];
  return { groups: groups.length, open: open.length, done: done.length, probeTaskId: open[open.length - 1].id };
}
