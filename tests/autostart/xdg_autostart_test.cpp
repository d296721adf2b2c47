/*
 * Exercises the XDG start-on-login service on real files in a temporary tree, with a machine
 * folder and a user folder. Each case seeds either file, optionally makes the machine folder
 * refuse writes with a given error, and runs scripted steps through run_step. It then compares
 * both files' final contents, where absent means no file. Further tests cover a read error, a
 * missing user folder, and how the two folders are chosen from the environment.
 */
#include "autostart/xdg_autostart.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "autostart/service_steps.h"
#include "store/store_fixture.h"

namespace quillet {
namespace {

using testing::Op;
using testing::run_step;
using testing::Step;

using ::testing::HasSubstr;
using testing::TempDir;
namespace fs = std::filesystem;

// The real files, with refusals put in front of chosen folders: tests run as root, where file
// modes refuse nothing.
class RefusingFiles final : public AutostartFiles {
 public:
  // Reads are never refused. A query therefore still sees a machine entry that the service cannot
  // change, as in the case where removal fails and the query stays true.
  FileRead read(const fs::path& file) override { return real_.read(file); }
  std::error_code replace(const fs::path& file, std::string_view bytes) override {
    if (auto error = refusal(file)) return error;
    return real_.replace(file, bytes);
  }
  std::error_code remove(const fs::path& file) override {
    if (auto error = refusal(file)) return error;
    return real_.remove(file);
  }

  std::map<fs::path, std::errc> refused;  // folder -> error of every write and removal in it

 private:
  // Matches only the file's immediate parent folder exactly, so a file in a subfolder of a refused
  // folder passes through.
  std::error_code refusal(const fs::path& file) const {
    const auto found = refused.find(file.parent_path());
    return found == refused.end() ? std::error_code() : std::make_error_code(found->second);
  }
  PosixAutostartFiles real_;
};

// The Exec value is passed in already quoted where needed, so a path with a space gives the quoted
// form that the service is expected to write.
std::string entry_text(const std::string& exec) {
  return "[Desktop Entry]\nType=Application\nName=quillet\nExec=" + exec + "\nIcon=quillet\n";
}
const std::string kEntry = entry_text("/opt/quillet/quillet");
// Same entry with Hidden=true appended. The cases show that a user entry like this wins over a
// plain machine entry and makes the query false.
const std::string kHidden = entry_text("/opt/quillet/quillet") + "Hidden=true\n";
// As the desktops' startup-apps settings write it for a program switched off.
const std::string kSwitchedOffEntry =
    "[Desktop Entry]\nType=Application\nName=quillet\nExec=/opt/quillet/quillet\n"
    "X-GNOME-Autostart-enabled=false\n";

struct XdgCase {
  const char* name;
  std::optional<std::errc> machine_refuses;  // nothing: running as root
  std::optional<std::string> machine_before;
  std::optional<std::string> user_before;
  std::vector<Step> steps;
  std::optional<std::string> machine_after;
  std::optional<std::string> user_after;
  std::string path = "/opt/quillet/quillet";
};

// Returning nullopt for a missing file keeps "no file" apart from an empty file when the
// expectations are compared.
std::optional<std::string> contents(const fs::path& file) {
  if (!fs::exists(file)) return std::nullopt;
  return testing::read_bytes(file);
}

TEST(XdgAutostart, EdgeCases) {
  const auto denied = std::errc::permission_denied;
  // Positional fields follow XdgCase: name, machine refusal, machine and user files before, steps,
  // then machine and user files after. The cases show that a refused machine folder makes enable
  // fall back to the user folder, but only for EACCES, EPERM and EROFS. An I/O error is returned
  // instead, and the user file is left untouched.
  const std::vector<XdgCase> cases = {
      {"not root (EACCES): enable writes the user's folder only",
       denied,
       {},
       {},
       {{Op::Enable, "ok"}, {Op::Query, "true"}},
       {},
       kEntry},
      {"not permitted (EPERM): the user's folder",
       std::errc::operation_not_permitted,
       {},
       {},
       {{Op::Enable, "ok"}},
       {},
       kEntry},
      {"read-only system (EROFS): the user's folder",
       std::errc::read_only_file_system,
       {},
       {},
       {{Op::Enable, "ok"}},
       {},
       kEntry},
      {"root: enable writes the machine folder only",
       {},
       {},
       {},
       {{Op::Enable, "ok"}, {Op::Query, "true"}},
       kEntry,
       {}},
      {"hidden in the user's folder: off although an entry exists; the toggle turns it on",
       denied,
       kEntry,
       kHidden,
       {{Op::Query, "false"}, {Op::Toggle, ""}, {Op::Query, "true"}},
       kEntry,
       kEntry},
      {"switched off in the settings: the toggle writes a fresh entry",
       denied,
       {},
       kSwitchedOffEntry,
       {{Op::Query, "false"}, {Op::Toggle, ""}, {Op::Query, "true"}},
       {},
       kEntry},
      {"hidden in the machine folder", {}, kHidden, {}, {{Op::Query, "false"}}, kHidden, {}},
      {"disable with no entry anywhere succeeds",
       denied,
       {},
       {},
       {{Op::Disable, "ok"}, {Op::Query, "false"}},
       {},
       {}},
      {"disable with no entry anywhere, as root", {}, {}, {}, {{Op::Disable, "ok"}}, {}, {}},
      {"a file that is no desktop entry fails the query; the toggle replaces it",
       denied,
       {},
       "quillet\n",
       {{Op::Query,
         "fails is not a valid desktop entry: line 1: neither a group header nor a "
         "key=value line"},
        {Op::Toggle, ""},
        {Op::Query, "true"}},
       {},
       kEntry},
      {"an entry of another type fails the query",
       {},
       "[Desktop Entry]\nType=Link\nURL=x\n",
       {},
       {{Op::Query, "fails is not a valid desktop entry: Type is \"Link\", not \"Application\""}},
       "[Desktop Entry]\nType=Link\nURL=x\n",
       {}},
      {"a moved executable: the old entry still counts; enable rewrites the path",
       denied,
       {},
       entry_text("/old/place/quillet"),
       {{Op::Query, "true"}, {Op::Enable, "ok"}},
       {},
       kEntry},
      {"a path with a space is quoted in Exec",
       denied,
       {},
       {},
       {{Op::Enable, "ok"}, {Op::Query, "true"}},
       {},
       entry_text("\"/opt/my apps/quillet\""),
       "/opt/my apps/quillet"},
      {"root: disable removes the entry from both folders",
       {},
       kEntry,
       kEntry,
       {{Op::Disable, "ok"}, {Op::Query, "false"}},
       {},
       {}},
      {"the toggle disables when enabled",
       denied,
       {},
       kEntry,
       {{Op::Toggle, ""}, {Op::Query, "false"}},
       {},
       {}},
      {"not root, a machine entry it cannot remove: the user's is removed and it fails",
       denied,
       kEntry,
       kEntry,
       {{Op::Disable, "fails Permission denied"}, {Op::Query, "true"}},
       kEntry,
       {}},
      {"another error in the machine folder is returned and the user's folder left alone",
       std::errc::io_error,
       {},
       kHidden,
       {{Op::Enable, "fails Input/output error"}, {Op::Disable, "fails Input/output error"}},
       {},
       kHidden},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir temp;
    const XdgAutostartDirs dirs{temp.path() / "etc/xdg/autostart",
                                temp.path() / "home/.config/autostart"};
    const fs::path machine = dirs.machine / "quillet.desktop";
    const fs::path user = *dirs.user / "quillet.desktop";
    // Only folders of seeded files are created. The others stay absent, so the service has to
    // create them when it writes.
    for (const auto& [file, text] : {std::pair{machine, c.machine_before}, {user, c.user_before}}) {
      if (!text) continue;
      fs::create_directories(file.parent_path());
      testing::write_bytes(file, *text);
    }
    RefusingFiles files;
    // Only the machine folder is ever refused here; the user folder always accepts writes.
    if (c.machine_refuses) files.refused[dirs.machine] = *c.machine_refuses;
    XdgAutostart service(files, dirs, {"quillet", c.path, {}});
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i + 1));
      const auto& step = c.steps[i];
      const std::string got = run_step(service, step.op);
      // A "fails" expectation is matched as a substring, because the message can carry more, such
      // as the file path. The next check then confirms that the result really is a failure and not
      // a value that merely contains the text.
      if (step.expect.rfind("fails ", 0) == 0) {
        EXPECT_THAT(got, HasSubstr(step.expect.substr(6)));
        EXPECT_EQ(got.rfind("fails ", 0), 0u) << got;
      } else {
        EXPECT_EQ(got, step.expect);
      }
    }
    EXPECT_EQ(contents(machine), c.machine_after);
    EXPECT_EQ(contents(user), c.user_after);
  }
}

// A folder placed where the machine entry belongs makes the read fail. The message must name the
// full entry path followed by the system's error text.
TEST(XdgAutostart, UnreadableEntryFailsTheQueryWithItsPath) {
  TempDir temp;
  const XdgAutostartDirs dirs{temp.path() / "machine", temp.path() / "user"};
  fs::create_directories(dirs.machine / "quillet.desktop");  // a folder where the file belongs
  PosixAutostartFiles files;
  XdgAutostart service(files, dirs, {"quillet", "/opt/quillet/quillet", {}});
  const auto enabled = service.is_autostart_enabled();
  ASSERT_FALSE(enabled.is_ok());
  EXPECT_EQ(enabled.message(), "cannot read the autostart entry " +
                                   (dirs.machine / "quillet.desktop").string() +
                                   ": Is a directory");
}

// With no user folder and the machine folder refusing, enable has nowhere to write and fails
// naming the missing variables. Disable finds nothing to remove and succeeds, and the query
// reports off.
TEST(XdgAutostart, WithoutAUserFolder) {
  TempDir temp;
  RefusingFiles files;
  const XdgAutostartDirs dirs{temp.path() / "machine", std::nullopt};
  files.refused[dirs.machine] = std::errc::permission_denied;
  XdgAutostart service(files, dirs, {"quillet", "/opt/quillet/quillet", {}});
  const auto enabled = service.enable_autostart();
  ASSERT_FALSE(enabled.is_ok());
  EXPECT_THAT(enabled.message(), HasSubstr("neither XDG_CONFIG_HOME nor HOME is set"));
  EXPECT_TRUE(service.disable_autostart().is_ok());
  auto query = service.is_autostart_enabled();
  ASSERT_TRUE(query.is_ok()) << query.message();
  EXPECT_FALSE(query.value());
}

TEST(XdgAutostart, FoldersFromTheEnvironment) {
  struct Row {
    const char* config_dirs;
    const char* config_home;
    const char* home;
    const char* machine;
    std::optional<const char*> user;
  };
  // Rows show the rules: the first absolute entry of XDG_CONFIG_DIRS gives the machine folder, and
  // empty or relative entries are skipped, falling back to /etc/xdg. Empty values count as unset.
  // A relative XDG_CONFIG_HOME falls back to HOME/.config, and a relative or unset HOME leaves no
  // user folder.
  const Row rows[] = {
      {nullptr, nullptr, "/home/u", "/etc/xdg/autostart", "/home/u/.config/autostart"},
      {"", "", "/home/u", "/etc/xdg/autostart", "/home/u/.config/autostart"},
      {"/opt/xdg:/etc/xdg", "/cfg", "/home/u", "/opt/xdg/autostart", "/cfg/autostart"},
      {"relative:/etc/other", "relative", "/home/u", "/etc/other/autostart",
       "/home/u/.config/autostart"},
      {"::/x:", nullptr, "/home/u", "/x/autostart", "/home/u/.config/autostart"},
      {"relative", nullptr, nullptr, "/etc/xdg/autostart", std::nullopt},
      {nullptr, nullptr, "home", "/etc/xdg/autostart", std::nullopt},
  };
  for (const auto& row : rows) {
    // Arguments are XDG_CONFIG_DIRS, XDG_CONFIG_HOME and HOME, each null when unset.
    const auto dirs = xdg_autostart_dirs(row.config_dirs, row.config_home, row.home);
    SCOPED_TRACE(std::string(row.config_dirs ? row.config_dirs : "(unset)") + " | " +
                 (row.config_home ? row.config_home : "(unset)") + " | " +
                 (row.home ? row.home : "(unset)"));
    EXPECT_EQ(dirs.machine, row.machine);
    EXPECT_EQ(dirs.user, row.user ? std::optional<fs::path>(*row.user) : std::nullopt);
  }
}

}  // namespace
}  // namespace quillet
