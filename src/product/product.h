#pragma once

namespace quillet {

// What the product is called and answers to: each defined here alone, for every part that shows
// or uses it. The version is the build's, in product/version.h.

// The program's name: its binary, its start-on-login entry, its command line.
inline constexpr const char* kProductName = "quillet";
// The name people see: the board's title, the tray icon's.
inline constexpr const char* kProductTitle = "Quillet";
// The name on the session bus (one copy per session) and of the data folder.
inline constexpr const char* kIdentifier = "com.quillhaus.app";
inline constexpr const char* kDescription = "Quillet：紧凑看板 + 快速录入 + 自动顺延";

// The two global keys, as the hotkey parser reads them and people read them.
inline constexpr const char* kQuickEntryHotkey = "Ctrl+Shift+Space";
inline constexpr const char* kBoardHotkey = "Ctrl+Shift+B";

// The words for what the two keys do, wherever they are named: the tray menu, the desktop's list
// of shortcuts, the quick entry's own title.
inline constexpr const char* kQuickEntryWords = "快速录入";
inline constexpr const char* kBoardToggleWords = "显示 / 隐藏看板";

}  // namespace quillet
