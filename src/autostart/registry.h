#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quillet {

// A Windows error code in its HRESULT form; 0 is success. The Windows implementation turns the
// registry API's status codes into these.
using HResult = std::uint32_t;

inline constexpr HResult kHResultOk = 0;
inline constexpr HResult kHResultFileNotFound = 0x80070002;          // ERROR_FILE_NOT_FOUND
inline constexpr HResult kHResultAccessDenied = 0x80070005;          // E_ACCESSDENIED
inline constexpr HResult kHResultInvalidData = 0x8007000D;           // ERROR_INVALID_DATA
inline constexpr HResult kHResultNoUnicodeTranslation = 0x80070459;  // ERROR_NO_UNICODE_TRANSLATION

// Access rights, with the values Windows gives them.
inline constexpr std::uint32_t kKeyQueryValue = 0x0001;
inline constexpr std::uint32_t kKeySetValue = 0x0002;
inline constexpr std::uint32_t kKeyCreateSubKey = 0x0004;
inline constexpr std::uint32_t kKeyRead = 0x20019;
inline constexpr std::uint32_t kKeyWrite = 0x20006;

enum class RegistryRoot { LocalMachine, CurrentUser };

// Value types, numbered as Windows numbers them.
enum class RegistryType : std::uint32_t {
  None = 0,
  Sz = 1,
  ExpandSz = 2,
  Binary = 3,
  Dword = 4,
  MultiSz = 7,
  Qword = 11,
};

struct RegistryValue {
  RegistryType type = RegistryType::None;
  // The raw bytes as stored; string types hold NUL-terminated UTF-16LE.
  std::vector<std::uint8_t> data;
  friend bool operator==(const RegistryValue&, const RegistryValue&) = default;
};

struct RegistryRead {
  HResult status = kHResultOk;
  RegistryValue value;
};

// An open key; destroying it closes it.
class RegistryKey {
 public:
  virtual ~RegistryKey() = default;
  virtual HResult set_value(const std::string& name, const RegistryValue& value) = 0;
  // Not found when the value does not exist.
  virtual RegistryRead get_value(const std::string& name) = 0;
  // Not found when the value does not exist.
  virtual HResult delete_value(const std::string& name) = 0;
};

struct RegistryOpen {
  HResult status = kHResultOk;
  std::unique_ptr<RegistryKey> key;  // set exactly when status is 0
};

// The few registry calls start-on-login needs. Paths and names are UTF-8; the Windows
// implementation converts them to UTF-16.
class Registry {
 public:
  virtual ~Registry() = default;
  // Opens the key, creating it and any missing parent first (RegCreateKeyExW).
  virtual RegistryOpen create_key(RegistryRoot root, const std::string& path,
                                  std::uint32_t access) = 0;
  // Opens an existing key; not found when it does not exist (RegOpenKeyExW).
  virtual RegistryOpen open_key(RegistryRoot root, const std::string& path,
                                std::uint32_t access) = 0;
};

// "HKEY_LOCAL_MACHINE" or "HKEY_CURRENT_USER".
const char* registry_root_name(RegistryRoot root);

// Windows' own description of the error with its code, e.g. "Access is denied. (0x80070005)".
std::string describe_hresult(HResult code);

}  // namespace quillet
