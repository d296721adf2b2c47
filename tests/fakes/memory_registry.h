/*
 * Imitates the Windows registry in memory for tests. Keys live in a map from root and path to
 * named values. Opened keys are Key handles that count themselves in open_ and check the access
 * mask they were opened with. Every open, create, value call and close is logged as one line. A
 * test seeds keys with add_key and put, injects failures with deny_writes and fail_open, then
 * inspects the outcome through get, dump, calls and open_keys. Handles hold a reference back to
 * the registry, so they must be destroyed before it is.
 */
#pragma once

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "autostart/registry.h"

namespace quillet::testing {

// A registry in memory that enforces access rights the way Windows does, counts open keys and
// logs every call.
class MemoryRegistry final : public Registry {
 public:
  // Opening or creating a key with a write right under this root fails with access denied: a
  // program that does not run elevated, under HKEY_LOCAL_MACHINE.
  void deny_writes(RegistryRoot root) { denied_.insert(root); }
  // Opening or creating this key fails with `code`.
  void fail_open(RegistryRoot root, const std::string& path, HResult code) {
    // open checks this map first, so an injected failure overrides deny_writes and whether the key
    // exists.
    failing_[{root, path}] = code;
  }

  // operator[] adds an empty key, or leaves an existing key and its values as they are.
  void add_key(RegistryRoot root, const std::string& path) { keys_[{root, path}]; }
  void put(RegistryRoot root, const std::string& path, const std::string& name,
           RegistryValue value) {
    // Creates the key if it is missing and skips both the rights checks and the call log.
    keys_[{root, path}][name] = std::move(value);
  }
  std::optional<RegistryValue> get(RegistryRoot root, const std::string& path,
                                   const std::string& name) const {
    const auto key = keys_.find({root, path});
    if (key == keys_.end()) return std::nullopt;
    const auto value = key->second.find(name);
    if (value == key->second.end()) return std::nullopt;
    return value->second;
  }

  int open_keys() const { return open_; }
  // "create HKLM\<path> 0x2001f", "set HKLM\<path>\<name>", "close HKLM\<path>", ...
  const std::vector<std::string>& calls() const { return calls_; }

  // Every key and every value, sorted: "HKCU\<path>" and "HKCU\<path>: <name> = <type> <data>",
  // where data is "text" for a NUL-terminated ASCII string and hexadecimal bytes otherwise.
  std::vector<std::string> dump() const {
    std::vector<std::string> lines;
    // Each key gives one line and each of its values one more; sorting afterwards keeps "HKCU\a"
    // before "HKCU\a: x = ...", because the key line is a prefix of its value lines.
    for (const auto& [where, values] : keys_) {
      const std::string key = short_name(where.first) + "\\" + where.second;
      lines.push_back(key);
      for (const auto& [name, value] : values)
        lines.push_back(key + ": " + name + " = " + show(value));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  static std::string short_name(RegistryRoot root) {
    // Any root other than LocalMachine prints as HKCU.
    return root == RegistryRoot::LocalMachine ? "HKLM" : "HKCU";
  }

  RegistryOpen create_key(RegistryRoot root, const std::string& path,
                          std::uint32_t access) override {
    return open(root, path, access, true);
  }
  RegistryOpen open_key(RegistryRoot root, const std::string& path, std::uint32_t access) override {
    return open(root, path, access, false);
  }

 private:
  using Where = std::pair<RegistryRoot, std::string>;

  class Key final : public RegistryKey {
   public:
    // The constructor and the destructor keep open_ equal to the number of live handles; the
    // destructor also logs the close.
    Key(MemoryRegistry& registry, Where where, std::uint32_t access)
        : registry_(registry), where_(std::move(where)), access_(access) {
      ++registry_.open_;
    }
    ~Key() override {
      --registry_.open_;
      registry_.log("close", where_);
    }
    HResult set_value(const std::string& name, const RegistryValue& value) override {
      registry_.log("set", where_, name);
      // The call is logged before the rights check, so refused calls still appear in calls().
      if (!(access_ & kKeySetValue)) return kHResultAccessDenied;
      registry_.keys_[where_][name] = value;
      return kHResultOk;
    }
    RegistryRead get_value(const std::string& name) override {
      registry_.log("get", where_, name);
      if (!(access_ & kKeyQueryValue)) return {kHResultAccessDenied, {}};
      auto& values = registry_.keys_[where_];
      const auto found = values.find(name);
      if (found == values.end()) return {kHResultFileNotFound, {}};
      return {kHResultOk, found->second};
    }
    HResult delete_value(const std::string& name) override {
      registry_.log("delete", where_, name);
      if (!(access_ & kKeySetValue)) return kHResultAccessDenied;
      // erase returns how many entries it removed, 0 or 1, so a missing name answers
      // file-not-found.
      return registry_.keys_[where_].erase(name) ? kHResultOk : kHResultFileNotFound;
    }

   private:
    MemoryRegistry& registry_;
    const Where where_;
    const std::uint32_t access_;
  };

  RegistryOpen open(RegistryRoot root, const std::string& path, std::uint32_t access, bool create) {
    char rights[16];
    // Logs the mask in hex after a space; for example, access 31 gives " 0x1f". Sixteen bytes hold
    // " 0x", up to eight digits and the NUL.
    std::snprintf(rights, sizeof rights, " 0x%x", static_cast<unsigned>(access));
    const Where where{root, path};
    log(create ? "create" : "open", where, {}, rights);
    // Checks run in a fixed order: injected failure, then write rights under a denied root, then
    // existence. A create that passes all three makes the key.
    if (const auto failing = failing_.find(where); failing != failing_.end()) {
      return {failing->second, nullptr};
    }
    // Only the set-value and create-subkey rights count as writes, so a read-only open under a
    // denied root still succeeds.
    if (denied_.count(root) && (access & (kKeySetValue | kKeyCreateSubKey))) {
      return {kHResultAccessDenied, nullptr};
    }
    if (!keys_.count(where)) {
      if (!create) return {kHResultFileNotFound, nullptr};
      keys_[where];
    }
    return {kHResultOk, std::make_unique<Key>(*this, where, access)};
  }

  void log(const char* call, const Where& where, const std::string& name = {},
           const char* suffix = "") {
    std::string line = std::string(call) + " " + short_name(where.first) + "\\" + where.second;
    if (!name.empty()) line += "\\" + name;
    calls_.push_back(line + suffix);
  }

  static std::string show(const RegistryValue& value) {
    static const std::map<RegistryType, const char*> names{
        {RegistryType::None, "REG_NONE"},          {RegistryType::Sz, "REG_SZ"},
        {RegistryType::ExpandSz, "REG_EXPAND_SZ"}, {RegistryType::Binary, "REG_BINARY"},
        {RegistryType::Dword, "REG_DWORD"},        {RegistryType::MultiSz, "REG_MULTI_SZ"},
        {RegistryType::Qword, "REG_QWORD"}};
    const auto named = names.find(value.type);
    // Types missing from the table print as REG_?.
    std::string out = named != names.end() ? named->second : "REG_?";
    const auto& data = value.data;
    // Data can read as text only if its length is even and it ends in two zero bytes, like a
    // NUL-terminated UTF-16LE string.
    bool text =
        data.size() >= 2 && data.size() % 2 == 0 && data[data.size() - 2] == 0 && data.back() == 0;
    // Each two-byte unit before the terminator must be printable ASCII with a zero high byte; 41
    // 00 42 00 00 00 passes, and 00 00 alone passes with no loop pass.
    for (std::size_t i = 0; text && i + 2 < data.size(); i += 2) {
      text = data[i] >= 0x20 && data[i] < 0x7F && data[i + 1] == 0;
    }
    // Only REG_SZ and REG_EXPAND_SZ are shown quoted; other types holding the same bytes are shown
    // as hex.
    if (text && (value.type == RegistryType::Sz || value.type == RegistryType::ExpandSz)) {
      return out + " \"" + ascii(data) + "\"";
    }
    for (const auto byte : data) {
      char hex[4];
      // Prints two lowercase hex digits per byte after a space; four bytes hold the space, both
      // digits and the NUL.
      std::snprintf(hex, sizeof hex, " %02x", byte);
      out += hex;
    }
    return out;
  }
  static std::string ascii(const std::vector<std::uint8_t>& data) {
    std::string out;
    // Keeps the low byte of each unit and stops before the two-byte terminator, so 41 00 42 00 00
    // 00 gives "AB".
    for (std::size_t i = 0; i + 2 < data.size(); i += 2) out += static_cast<char>(data[i]);
    return out;
  }

  std::map<Where, std::map<std::string, RegistryValue>> keys_;
  std::set<RegistryRoot> denied_;
  std::map<Where, HResult> failing_;
  std::vector<std::string> calls_;
  int open_ = 0;
};

}  // namespace quillet::testing
