/*
 * Tests RegistryAutostart against an in-memory registry, covering the machine and user roots and
 * both the Run and StartupApproved keys. Enable writes a Run value holding the executable path.
 * Where an approval key exists, it also writes an approval value there. The query counts an entry
 * under either root as on unless an approval value for the same root switches it off. Disable
 * deletes the Run values and leaves the approvals. The fake logs each create, open, get, set,
 * delete and close. It can deny writes to a root or make a given open fail with a code, and it
 * dumps what is left as sorted text lines.
 */
#include "autostart/registry_autostart.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "autostart/service_steps.h"
#include "fakes/memory_registry.h"

namespace quillet {
namespace {

using testing::Op;
using testing::run_step;
using testing::Step;

using ::testing::HasSubstr;
using testing::MemoryRegistry;

constexpr auto HKLM = RegistryRoot::LocalMachine;
constexpr auto HKCU = RegistryRoot::CurrentUser;
constexpr const char* kExe = "C:\\Quillet\\quillet.exe";

// Widens ASCII to UTF-16LE with a two-byte NUL at the end. For example, "C:" becomes 43 00 3a 00
// 00 00.
std::vector<std::uint8_t> utf16(const std::string& ascii) {
  std::vector<std::uint8_t> bytes;
  for (const char c : ascii) bytes.insert(bytes.end(), {static_cast<std::uint8_t>(c), 0});
  bytes.insert(bytes.end(), {0, 0});
  return bytes;
}
RegistryValue sz(const std::string& ascii) {
  return {RegistryType::Sz, utf16(ascii)};
}
RegistryValue binary(std::vector<std::uint8_t> bytes) {
  return {RegistryType::Binary, std::move(bytes)};
}
// The value Windows writes when the user switches the program off: a flag and a time stamp.
const RegistryValue kSwitchedOff =
    binary({0x03, 0, 0, 0, 0x6b, 0x2a, 0x19, 0x44, 0x8c, 0x1f, 0xd9, 0x01});

// Builds the key names in the form the fake's dump and call log print them.
std::string key_line(RegistryRoot root, const char* path) {
  return MemoryRegistry::short_name(root) + "\\" + path;
}
std::string run_key(RegistryRoot root) {
  return key_line(root, kRunKeyPath);
}
std::string approved_key(RegistryRoot root) {
  return key_line(root, kStartupApprovedKeyPath);
}
// The dump shows a value as its key, then "quillet = ", then the type and the data. String data
// appears in double quotes.
std::string run_value(RegistryRoot root, const std::string& data) {
  return run_key(root) + ": quillet = " + data;
}
std::string approval_value(RegistryRoot root, const std::string& data) {
  return approved_key(root) + ": quillet = REG_BINARY " + data;
}
// The bytes enable writes into an approval value: a leading 2 followed by eleven zero bytes.
constexpr const char* kApprovedBytes = "02 00 00 00 00 00 00 00 00 00 00 00";
constexpr const char* kSwitchedOffBytes = "03 00 00 00 6b 2a 19 44 8c 1f d9 01";

struct Value {
  RegistryRoot root;
  const char* key;
  RegistryValue value;
};

// One scenario: whether machine-root writes are allowed, the keys and values that exist
// beforehand, the operations with their expected outcomes, and the dump expected afterwards. An
// expected outcome of "ok", "true" or "false" must match exactly, while "fails <code>" only needs
// the code to appear in the message.
struct Case {
  const char* name;
  bool elevated;
  std::vector<std::pair<RegistryRoot, const char*>> keys;
  std::vector<Value> values;
  std::vector<Step> steps;
  std::vector<std::string> after;
  // The executable path defaults to kExe. failing_opens lists the opens of a key under a root that
  // fail with the given code.
  std::string path = kExe;
  std::vector<std::tuple<RegistryRoot, const char*, HResult>> failing_opens = {};
};

TEST(RegistryAutostart, EdgeCases) {
  // A Run value stores the path unquoted and followed by one space, even when the path contains a
  // space. Without elevation the machine-root write is denied and the user root is used. Access
  // denied falls back to the user root, but any other machine-root failure is returned as it is.
  // Toggle results are not checked; the query that follows shows its effect.
  const std::vector<Case> cases = {
      {"not elevated: enable writes the user root only",
       false,
       {{HKLM, kStartupApprovedKeyPath}, {HKCU, kStartupApprovedKeyPath}},
       {},
       {{Op::Enable, "ok"}, {Op::Query, "true"}},
       {approved_key(HKLM), run_key(HKCU), run_value(HKCU, "REG_SZ \"C:\\Quillet\\quillet.exe \""),
        approved_key(HKCU), approval_value(HKCU, kApprovedBytes)}},
      {"elevated: enable writes the machine root only",
       true,
       {{HKLM, kStartupApprovedKeyPath}, {HKCU, kStartupApprovedKeyPath}},
       {},
       {{Op::Enable, "ok"}, {Op::Query, "true"}},
       {run_key(HKLM), run_value(HKLM, "REG_SZ \"C:\\Quillet\\quillet.exe \""), approved_key(HKLM),
        approval_value(HKLM, kApprovedBytes), approved_key(HKCU)}},
      {"no approval key, not elevated: only the Run value, and success",
       false,
       {},
       {},
       {{Op::Enable, "ok"}, {Op::Query, "true"}},
       {run_key(HKCU), run_value(HKCU, "REG_SZ \"C:\\Quillet\\quillet.exe \"")}},
      {"no approval key, elevated: only the Run value, and success",
       true,
       {},
       {},
       {{Op::Enable, "ok"}},
       {run_key(HKLM), run_value(HKLM, "REG_SZ \"C:\\Quillet\\quillet.exe \"")}},
      {"switched off under the user root: off although Run exists; the toggle turns it on",
       false,
       {},
       {{HKCU, kRunKeyPath, sz("C:\\Quillet\\quillet.exe ")},
        {HKCU, kStartupApprovedKeyPath, kSwitchedOff}},
       {{Op::Query, "false"}, {Op::Toggle, ""}, {Op::Query, "true"}},
       {run_key(HKCU), run_value(HKCU, "REG_SZ \"C:\\Quillet\\quillet.exe \""), approved_key(HKCU),
        approval_value(HKCU, kApprovedBytes)}},
      {"switched off under the machine root",
       true,
       {},
       {{HKLM, kRunKeyPath, sz("C:\\Quillet\\quillet.exe ")},
        {HKLM, kStartupApprovedKeyPath, kSwitchedOff}},
       {{Op::Query, "false"}},
       {run_key(HKLM), run_value(HKLM, "REG_SZ \"C:\\Quillet\\quillet.exe \""), approved_key(HKLM),
        approval_value(HKLM, kSwitchedOffBytes)}},
      {"disable with no entry anywhere succeeds and creates nothing",
       false,
       {},
       {},
       {{Op::Disable, "ok"}, {Op::Query, "false"}},
       {}},
      {"disable with no entry anywhere, elevated", true, {}, {}, {{Op::Disable, "ok"}}, {}},
      {"a REG_DWORD Run value fails the query; the toggle replaces it",
       false,
       {},
       {{HKCU, kRunKeyPath, {RegistryType::Dword, {1, 0, 0, 0}}}},
       {{Op::Query, "fails 0x8007000d"}, {Op::Toggle, ""}, {Op::Query, "true"}},
       {run_key(HKCU), run_value(HKCU, "REG_SZ \"C:\\Quillet\\quillet.exe \"")}},
      {"a moved executable: the old entry still counts; enable rewrites the path",
       false,
       {},
       {{HKCU, kRunKeyPath, sz("D:\\Old\\quillet.exe ")}},
       {{Op::Query, "true"}, {Op::Enable, "ok"}},
       {run_key(HKCU), run_value(HKCU, "REG_SZ \"C:\\Quillet\\quillet.exe \"")}},
      {"a path with a space is stored unquoted, followed by one space",
       false,
       {},
       {},
       {{Op::Enable, "ok"}},
       {run_key(HKCU), run_value(HKCU, "REG_SZ \"C:\\Program Files\\Quillet\\quillet.exe \"")},
       "C:\\Program Files\\Quillet\\quillet.exe"},
      {"a REG_EXPAND_SZ value counts as an entry",
       false,
       {},
       {{HKCU, kRunKeyPath, {RegistryType::ExpandSz, utf16("%ProgramFiles%\\q.exe ")}}},
       {{Op::Query, "true"}},
       {run_key(HKCU), run_value(HKCU, "REG_EXPAND_SZ \"%ProgramFiles%\\q.exe \"")}},
      {"a string value that is not UTF-16 fails the query",
       false,
       {},
       {{HKCU, kRunKeyPath, {RegistryType::Sz, {'C', 0, 0x00, 0xD8, 'x', 0, 0, 0}}}},
       {{Op::Query, "fails 0x80070459"}},
       {run_key(HKCU), run_value(HKCU, "REG_SZ 43 00 00 d8 78 00 00 00")}},
      {"elevated disable cleans both roots and leaves the approvals",
       true,
       {},
       {{HKLM, kRunKeyPath, sz("C:\\Quillet\\quillet.exe ")},
        {HKCU, kRunKeyPath, sz("C:\\Quillet\\quillet.exe ")},
        {HKLM, kStartupApprovedKeyPath, binary({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {HKCU, kStartupApprovedKeyPath, binary({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})}},
       {{Op::Disable, "ok"}, {Op::Query, "false"}},
       {run_key(HKLM), approved_key(HKLM), approval_value(HKLM, kApprovedBytes), run_key(HKCU),
        approved_key(HKCU), approval_value(HKCU, kApprovedBytes)}},
      {"the toggle disables when enabled",
       false,
       {},
       {{HKCU, kRunKeyPath, sz("C:\\Quillet\\quillet.exe ")}},
       {{Op::Toggle, ""}, {Op::Query, "false"}},
       {run_key(HKCU)}},
      {"not elevated, a machine entry it cannot remove: the user root is cleaned and it fails",
       false,
       {},
       {{HKLM, kRunKeyPath, sz("C:\\Quillet\\quillet.exe ")},
        {HKCU, kRunKeyPath, sz("C:\\Quillet\\quillet.exe ")}},
       {{Op::Disable, "fails 0x80070005"}, {Op::Query, "true"}},
       {run_key(HKLM), run_value(HKLM, "REG_SZ \"C:\\Quillet\\quillet.exe \""), run_key(HKCU)}},
      {"a machine-root failure other than denied is returned and the user root left alone",
       false,
       {},
       {{HKCU, kRunKeyPath, sz("D:\\Old\\quillet.exe ")}},
       {{Op::Enable, "fails 0x80070057"}, {Op::Disable, "fails 0x80070057"}},
       {run_key(HKCU), run_value(HKCU, "REG_SZ \"D:\\Old\\quillet.exe \"")},
       kExe,
       {{HKLM, kRunKeyPath, 0x80070057}}},
      {"the approval key failing to open fails enable and keeps the Run value",
       false,
       {},
       {},
       {{Op::Enable, "fails 0x80070057"}},
       {run_key(HKCU), run_value(HKCU, "REG_SZ \"C:\\Quillet\\quillet.exe \"")},
       kExe,
       {{HKCU, kStartupApprovedKeyPath, 0x80070057}}},
      {"the approval key failing to open fails the query",
       false,
       {},
       {{HKCU, kRunKeyPath, sz("C:\\Quillet\\quillet.exe ")}},
       {{Op::Query, "fails 0x80070057"}},
       {run_key(HKCU), run_value(HKCU, "REG_SZ \"C:\\Quillet\\quillet.exe \"")},
       kExe,
       {{HKCU, kStartupApprovedKeyPath, 0x80070057}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryRegistry registry;
    // The non-elevated cases model a process that may not write under the machine root.
    if (!c.elevated) registry.deny_writes(HKLM);
    for (const auto& [root, path] : c.keys) registry.add_key(root, path);
    for (const auto& v : c.values) registry.put(v.root, v.key, "quillet", v.value);
    for (const auto& [root, path, code] : c.failing_opens) registry.fail_open(root, path, code);
    RegistryAutostart service(registry, {"quillet", c.path, {}});
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i + 1));
      const auto& step = c.steps[i];
      const std::string got = run_step(service, step.op);
      // An expectation of "fails <code>" checks only the prefix and the code, so the rest of the
      // message can change.
      if (step.expect.rfind("fails ", 0) == 0) {
        EXPECT_EQ(got.rfind("fails ", 0), 0u) << got;
        EXPECT_THAT(got, HasSubstr(step.expect.substr(6)));
      } else {
        EXPECT_EQ(got, step.expect);
      }
      // Checked after every step, so each operation must close every key it opened, on failure
      // paths too.
      EXPECT_EQ(registry.open_keys(), 0) << "a key left open";
    }
    auto after = c.after;
    // The dump is sorted, so the expected lines are sorted too and can be listed in any order.
    std::sort(after.begin(), after.end());
    EXPECT_EQ(registry.dump(), after);
  }
}

TEST(RegistryAutostart, ApprovalRule) {
  // Only the last 8 bytes of the value decide: all zero, or a value shorter than 8 bytes, means
  // approved. A missing value or an empty value is approved as well. For example, 2 followed by
  // seven zeros, then 0x80 and three zeros, is off.
  const std::vector<std::pair<std::optional<std::vector<std::uint8_t>>, bool>> cases = {
      {std::nullopt, true},  // the key without the value
      {std::vector<std::uint8_t>{}, true},
      {std::vector<std::uint8_t>{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, true},
      {std::vector<std::uint8_t>(8, 0), true},
      {std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 1}, false},
      {std::vector<std::uint8_t>{3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true},
      {std::vector<std::uint8_t>{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, false},
      {std::vector<std::uint8_t>{2, 0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 0}, false},
      // Only the last 8 count, wherever the value ends.
      {std::vector<std::uint8_t>{3, 0, 0, 0, 9, 9, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0}, true},
  };
  for (const auto& [data, approved] : cases) {
    for (const RegistryRoot root : {HKLM, HKCU}) {
      MemoryRegistry registry;
      // A Run entry always exists under the user root, so the result depends only on the approval
      // value under the root being tested.
      registry.put(HKCU, kRunKeyPath, "quillet", sz("C:\\Quillet\\quillet.exe "));
      registry.add_key(root, kStartupApprovedKeyPath);
      if (data) {
        registry.put(root, kStartupApprovedKeyPath, "quillet", binary(*data));
        // A switch for another program changes nothing.
        registry.put(root, kStartupApprovedKeyPath, "other",
                     binary(std::vector<std::uint8_t>(8, 1)));
      }
      RegistryAutostart service(registry, {"quillet", kExe, {}});
      auto enabled = service.is_autostart_enabled();
      ASSERT_TRUE(enabled.is_ok()) << enabled.message();
      EXPECT_EQ(enabled.value(), approved)
          << MemoryRegistry::short_name(root) << " " << ::testing::PrintToString(data);
    }
  }
}

TEST(RegistryAutostart, EnableOpensEachKeyWithItsRightsAndClosesItBeforeTheNext) {
  MemoryRegistry registry;
  registry.deny_writes(HKLM);
  registry.add_key(HKCU, kStartupApprovedKeyPath);
  RegistryAutostart service(registry, {"quillet", kExe, {}});
  ASSERT_TRUE(service.enable_autostart().is_ok());
  const std::string lm_run = run_key(HKLM), cu_run = run_key(HKCU);
  const std::string cu_approved = approved_key(HKCU);
  // The machine root's Run key is tried first with the create mask and, because writes there are
  // denied, is neither set nor closed. The user root takes the value. Only then is the approval
  // key opened, with a narrower mask.
  EXPECT_EQ(registry.calls(), (std::vector<std::string>{
                                  "create " + lm_run + " 0x2001f",
                                  "create " + cu_run + " 0x2001f",
                                  "set " + cu_run + "\\quillet",
                                  "close " + cu_run,
                                  "open " + cu_approved + " 0x20006",
                                  "set " + cu_approved + "\\quillet",
                                  "close " + cu_approved,
                              }));
}

TEST(RegistryAutostart, ReadsAndRemovesWithTheirRights) {
  MemoryRegistry registry;
  registry.put(HKCU, kRunKeyPath, "quillet", sz("C:\\Quillet\\quillet.exe "));
  registry.add_key(HKCU, kStartupApprovedKeyPath);
  RegistryAutostart service(registry, {"quillet", kExe, {}});
  ASSERT_TRUE(service.is_autostart_enabled().is_ok());
  ASSERT_TRUE(service.disable_autostart().is_ok());
  const std::string lm_run = run_key(HKLM), cu_run = run_key(HKCU);
  // The query opens the Run keys and then the approval keys under both roots with the same read
  // mask. Absent keys log no get or close. Disable reopens the Run keys with a write mask and
  // deletes only where a value exists.
  EXPECT_EQ(registry.calls(), (std::vector<std::string>{
                                  "open " + lm_run + " 0x20019",
                                  "open " + cu_run + " 0x20019",
                                  "get " + cu_run + "\\quillet",
                                  "close " + cu_run,
                                  "open " + approved_key(HKLM) + " 0x20019",
                                  "open " + approved_key(HKCU) + " 0x20019",
                                  "get " + approved_key(HKCU) + "\\quillet",
                                  "close " + approved_key(HKCU),
                                  "open " + lm_run + " 0x20006",
                                  "open " + cu_run + " 0x20006",
                                  "delete " + cu_run + "\\quillet",
                                  "close " + cu_run,
                              }));
}

TEST(RegistryAutostart, RunValueIsNulTerminatedUtf16WithTheArgumentsJoined) {
  MemoryRegistry registry;
  // "é" and a character outside the basic plane (a surrogate pair in UTF-16).
  RegistryAutostart service(registry,
                            {"quillet", "C:\\Caf\xC3\xA9\\\xF0\x9F\x93\x9D.exe", {"--a", "b c"}});
  ASSERT_TRUE(service.enable_autostart().is_ok());
  const auto value = registry.get(HKLM, kRunKeyPath, "quillet");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->type, RegistryType::Sz);
  std::vector<std::uint8_t> expected;
  // Ranging over the array includes its terminating NUL. The arguments are joined with single
  // spaces and are not quoted, so "b c" appears bare.
  for (const char16_t unit : u"C:\\Caf\u00e9\\\U0001F4DD.exe --a b c") {
    expected.push_back(static_cast<std::uint8_t>(unit & 0xff));
    expected.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  EXPECT_EQ(value->data, expected);  // the literal's own NUL is the terminator
}

TEST(RegistryAutostart, PathThatIsNotUtf8FailsBeforeWritingAnything) {
  MemoryRegistry registry;
  RegistryAutostart service(registry, {"quillet", "C:\\bad\xff\\quillet.exe", {}});
  const auto outcome = service.enable_autostart();
  ASSERT_FALSE(outcome.is_ok());
  EXPECT_THAT(outcome.message(), HasSubstr("0x80070459"));
  // The message carries the path with the invalid byte shown as U+FFFD.
  EXPECT_THAT(outcome.message(), HasSubstr("C:\\bad\xEF\xBF\xBD\\quillet.exe"));
  EXPECT_TRUE(registry.dump().empty());
}

TEST(RegistryAutostart, ErrorTextDescribesTheWindowsError) {
  MemoryRegistry registry;
  // A REG_DWORD Run value is the wrong type for an entry. The error names the full root name, the
  // key and the value, followed by the system's description and its code.
  registry.put(HKCU, kRunKeyPath, "quillet", {RegistryType::Dword, {1, 0, 0, 0}});
  RegistryAutostart service(registry, {"quillet", kExe, {}});
  const auto enabled = service.is_autostart_enabled();
  ASSERT_FALSE(enabled.is_ok());
  EXPECT_EQ(enabled.message(), "cannot read HKEY_CURRENT_USER\\" + std::string(kRunKeyPath) +
                                   "\\quillet: The data is invalid. (0x8007000d)");
}

}  // namespace
}  // namespace quillet
