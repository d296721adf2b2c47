/*
 * Turns registry roots and HRESULT codes into the text of error messages. describe_hresult names
 * four codes and gives every other code a generic label, and it always appends the code as eight
 * hex digits.
 */
#include "autostart/registry.h"

#include <cstdio>

namespace quillet {

const char* registry_root_name(RegistryRoot root) {
  return root == RegistryRoot::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

std::string describe_hresult(HResult code) {
  const char* text = nullptr;
  switch (code) {
    case kHResultFileNotFound:
      text = "The system cannot find the file specified.";
      break;
    case kHResultAccessDenied:
      text = "Access is denied.";
      break;
    case kHResultInvalidData:
      text = "The data is invalid.";
      break;
    case kHResultNoUnicodeTranslation:
      text = "No mapping for the Unicode character exists in the target multi-byte code page.";
      break;
    default:
      text = "Windows error.";
      break;
  }
  // Ten characters plus the NUL fit, since the code is 32 bits wide; for example, 5 prints as
  // 0x00000005.
  char number[16];
  std::snprintf(number, sizeof number, "0x%08x", static_cast<unsigned>(code));
  return std::string(text) + " (" + number + ")";
}

}  // namespace quillet
