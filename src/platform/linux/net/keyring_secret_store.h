#pragma once

#include <memory>

#include "platform/secret_store.h"

namespace quillet {

// The Secret Service on the session bus (libsecret).
std::unique_ptr<SecretStore> make_keyring_secret_store();

}  // namespace quillet
