// Every SQL statement of the page, by what it does.

export const SQL = {
  getSetting: 'SELECT value FROM settings WHERE key = $1',
  setSetting: 'INSERT INTO settings (key, value) VALUES ($1, $2) ON CONFLICT(key) DO UPDATE SET value = $2',
  listGroups: 'SELECT id, name, color, sort FROM task_groups ORDER BY sort, id',
  addGroup: 'INSERT INTO task_groups (name, color) VALUES ($1, $2)',
  deleteGroup: 'DELETE FROM task_groups WHERE id = $1',
  listOpenTasksForToday: 'SELECT * FROM tasks WHERE due_date = $1 AND done = 0 ORDER BY urgent DESC, id DESC',
  listDoneTasks: 'SELECT * FROM tasks WHERE done = 1 ORDER BY completed_at DESC, id DESC',
  clearDoneTasks: 'DELETE FROM tasks WHERE done = 1 AND group_id IS $1',
  addTask: 'INSERT INTO tasks (content, group_id, due_date) VALUES ($1, $2, $3)',
  setTaskDone: [
    'UPDATE tasks',
    "     SET done = $1, completed_at = $2, updated_at = datetime('now','localtime')",
    '     WHERE id = $3',
  ].join('\n'),
  setTaskUrgent: "UPDATE tasks SET urgent = $1, updated_at = datetime('now','localtime') WHERE id = $2",
  deleteTask: 'DELETE FROM tasks WHERE id = $1',
  editTask: "UPDATE tasks SET content = $1, updated_at = datetime('now','localtime') WHERE id = $2",
  setTaskRecur: "UPDATE tasks SET recur = $1, updated_at = datetime('now','localtime') WHERE id = $2",
  // The id comes back unless another row took it meanwhile, and the group unless it was deleted.
  restoreTask: [
    'INSERT INTO tasks (id, content, done, urgent, progress, recur, group_id, due_date, completed_at, created_at, updated_at)',
    '     SELECT (SELECT $1 WHERE NOT EXISTS (SELECT 1 FROM tasks WHERE id = $1)), $2, $3, $4, $5, $6,',
    '            (SELECT id FROM task_groups WHERE id = $7), $8, $9, $10, $11',
  ].join('\n'),
  carryOverOpenTasks: [
    'UPDATE tasks',
    "     SET due_date = $1, updated_at = datetime('now','localtime')",
    '     WHERE due_date < $1 AND done = 0 AND recur IS NULL',
  ].join('\n'),
  pullBackOpenTasks: [
    'UPDATE tasks',
    "     SET due_date = $1, updated_at = datetime('now','localtime')",
    '     WHERE due_date > $1 AND due_date <= $2 AND done = 0 AND recur IS NULL',
  ].join('\n'),
  renewDailyTasks: [
    'UPDATE tasks',
    "     SET due_date = $1, done = 0, completed_at = NULL, updated_at = datetime('now','localtime')",
    "     WHERE recur = 'daily' AND due_date <= $1",
  ].join('\n'),
  renewWeekdayTasks: [
    'UPDATE tasks',
    "       SET due_date = $1, done = 0, completed_at = NULL, updated_at = datetime('now','localtime')",
    "       WHERE recur = 'weekday' AND due_date <= $1",
  ].join('\n'),
} as const;
