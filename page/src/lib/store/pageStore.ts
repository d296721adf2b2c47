// The page's own store: one connection memo per page, through this page's host.
import { createStore, type TaskStore } from './taskStore';

let pageStore: TaskStore | undefined;
const store = (): TaskStore => (pageStore ??= createStore());

export const openDatabase: TaskStore['openDatabase'] = () => store().openDatabase();
export const todayString: TaskStore['todayString'] = () => store().todayString();
export const getSetting: TaskStore['getSetting'] = (key, fallback) => store().getSetting(key, fallback);
export const setSetting: TaskStore['setSetting'] = (key, value) => store().setSetting(key, value);
export const listGroups: TaskStore['listGroups'] = () => store().listGroups();
export const addGroup: TaskStore['addGroup'] = (name) => store().addGroup(name);
export const deleteGroup: TaskStore['deleteGroup'] = (id) => store().deleteGroup(id);
export const listOpenTasksForToday: TaskStore['listOpenTasksForToday'] = () => store().listOpenTasksForToday();
export const listDoneTasks: TaskStore['listDoneTasks'] = () => store().listDoneTasks();
export const clearDoneTasks: TaskStore['clearDoneTasks'] = (groupId) => store().clearDoneTasks(groupId);
export const addTask: TaskStore['addTask'] = (content, groupId) => store().addTask(content, groupId);
export const setTaskDone: TaskStore['setTaskDone'] = (task, done) => store().setTaskDone(task, done);
export const setTaskUrgent: TaskStore['setTaskUrgent'] = (task, urgent) => store().setTaskUrgent(task, urgent);
export const deleteTask: TaskStore['deleteTask'] = (id) => store().deleteTask(id);
export const rollOverTasks: TaskStore['rollOverTasks'] = () => store().rollOverTasks();
