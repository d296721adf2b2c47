/** The setting the board keeps equal to its selected group, where the quick entry files its tasks. */
export const LAST_GROUP_KEY = 'last_group_id';
