// Rows as the database bridge returns them.

/** One row of task_groups as `select` returns it. */
export interface TaskGroup {
  id: number;
  name: string;
  color: string;
  sort: number;
}

/** One row of tasks (every column). `done` and `urgent` are the integers 0 and 1. */
export interface Task {
  id: number;
  content: string;
  done: number;
  urgent: number;
  progress: number;
  recur: string | null;
  group_id: number | null;
  due_date: string;
  completed_at: string | null;
  created_at: string;
  updated_at: string;
}

/** How a task comes back after it is done: every day, Monday to Friday, or not at all. */
export type Recur = 'daily' | 'weekday' | null;

export const RECURRENCES: readonly Recur[] = ['daily', 'weekday', null];
