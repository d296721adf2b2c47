#pragma once

#include <optional>
#include <string>

#include "base/outcome.h"

namespace quillet {

// Where the sync account's password lives: the desktop's keyring, never our database, a file or
// a log. Calls may wait on the keyring (it can ask the user to unlock it), so they are made off
// the thread that draws the windows.
class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // An error when the keyring cannot be reached or refuses: nothing is stored elsewhere then.
  virtual Outcome store(const std::string& server, const std::string& user,
                        const std::string& password) = 0;
  // Nothing when no password is stored for this account.
  virtual Result<std::optional<std::string>> lookup(const std::string& server,
                                                    const std::string& user) = 0;
  // Every password stored for the program's sync, whatever the account.
  virtual Outcome forget_all() = 0;
};

}  // namespace quillet
