#include "app/run_host.h"

#include <chrono>
#include <cstdlib>
#include <iostream>

#include "app/assembly.h"
#include "app/page_assets.h"
#include "app/setup_hook.h"
#include "autostart/autostart_files.h"
#include "autostart/xdg_autostart.h"
#include "backup/backup_worker.h"
#include "base/embedded_file.h"
#include "hotkeys/hotkey_parser.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/posix_memory.h"
#include "platform/linux/posix_paths.h"
#include "product/product.h"
#include "store/database_file.h"

namespace quillet {
namespace {

// What a Wayland desktop lists for the program's keys, in the words of the tray menu.
std::vector<PortalShortcut> portal_shortcuts() {
  const struct {
    const char* id;
    const char* combination;
    const char* description;
  } offered[] = {
      {"show_quick_entry", kQuickEntryHotkey, kQuickEntryWords},
      {"toggle_board", kBoardHotkey, kBoardToggleWords},
  };
  std::vector<PortalShortcut> shortcuts;
  for (const auto& shortcut : offered) {
    shortcuts.push_back(
        {shortcut.id, parse_hotkey(shortcut.combination).value(), shortcut.description});
  }
  return shortcuts;
}

// The quit backup waits for nothing longer than this: the program must end.
constexpr std::chrono::seconds kQuitBackupLimit{20};

// The daily backup starts once this copy knows it is the only one, so that a second copy that
// is turned away never touches the backups.
std::unique_ptr<BackupWorker> backup_worker(const ShellConfig& config, const UserDirs& user_dirs) {
  auto data = DataFolder(user_dirs, config.identifier).path();
  if (!data.is_ok()) {
    std::cerr << "quillet: no backups: " << data.message() << std::endl;
    return nullptr;
  }
  return std::make_unique<BackupWorker>(BackupWorker::Parts{
      data.value(), [] { return std::chrono::system_clock::now(); }, std::cerr});
}

// Ends the process after the loop: the quit backup first, within its limit.
[[noreturn]] void end_process(int code, BackupWorker* backups) {
  if (backups != nullptr && code == EXIT_SUCCESS && !backups->finish(kQuitBackupLimit)) {
    std::cerr << "quillet: the backup at quit did not finish in time and was left unfinished"
              << std::endl;
    // The worker's thread is still in its copy: nothing may be torn down beneath it.
    std::_Exit(code);
  }
  std::exit(code);
}

}  // namespace

void run_host() {
  const ShellConfig& config = shell_config();
  if (auto x_display = need_x_display(); !x_display.is_ok()) {
    std::cerr << "quillet: " << x_display.message() << std::endl;
    std::exit(EXIT_FAILURE);
  }
  // Start on login names this very program, so it must know where it lives before anything else.
  const auto executable = read_executable_path();
  if (!executable.is_ok()) {
    std::cerr << "quillet: cannot read the path of the running program: " << executable.message()
              << std::endl;
    std::exit(EXIT_FAILURE);
  }
  static PosixAutostartFiles autostart_files;
  static XdgAutostart autostart(autostart_files, xdg_autostart_dirs_from_environment(),
                                AutostartEntry{config.product_name, executable.value(), {}});
  static const PageAssets page(page_files(), config.page);
  auto shell = make_gtk_shell(page, icon_files());
  if (!shell.is_ok()) {
    std::cerr << "quillet: " << shell.message() << std::endl;
    std::exit(EXIT_FAILURE);
  }
  // The receiver of hotkey reports exists before any window does.
  auto hotkeys = make_hotkeys(config.identifier, portal_shortcuts());
  if (!hotkeys.is_ok()) {
    std::cerr << "quillet: " << hotkeys.message() << std::endl;
    std::exit(EXIT_FAILURE);
  }
  static const auto chosen_hotkeys = std::move(hotkeys.value());
  static const XdgUserDirs user_dirs;
  static const auto screen = make_screen();
  static const auto main_thread = make_main_thread();
  static const auto pointer_probes = make_pointer_probes();
  static const auto tray = make_linux_tray(icon_files());
  static const auto single_copy = make_single_copy_lock(config.identifier);
  static const auto backups = backup_worker(config, user_dirs);
  const SetupHook setup_then_back_up = [](Application& app) {
    app.started_as_only_copy = [] {
      if (backups) backups->start();
    };
    return run_setup_hook(app);
  };
  const int code =
      start_application(config,
                        {*shell.value(), user_dirs, *screen, *main_thread, *pointer_probes,
                         autostart, *chosen_hotkeys, *tray, *single_copy, hand_back_free_memory},
                        std::cerr, setup_then_back_up);
  end_process(code, backups.get());
}

}  // namespace quillet
