/*
 * Stores, looks up and clears sync passwords in the Secret Service through libsecret's blocking
 * calls, under one schema that keys each entry by server and user. Each call hands its GError to a
 * GErrorPtr, so every return path frees it.
 */
#include "platform/linux/net/keyring_secret_store.h"

#include <libsecret/secret.h>

#include <new>

#include "platform/linux/glib/gobject_ptr.h"

namespace quillet {
namespace {

const SecretSchema* sync_schema() {
  // Built once and returned by address for every call. The attribute list ends at the entry with a
  // null name, and the trailing reserved fields stay null.
  static const SecretSchema schema = {"com.quillhaus.app.Sync",
                                      SECRET_SCHEMA_NONE,
                                      {{"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return &schema;
}

std::string keyring_failure(GError* error) {
  // The reason is libsecret's or the bus's; it never carries the password.
  return std::string("no keyring: ") + (error ? error->message : "unknown error");
}

class KeyringSecretStore final : public SecretStore {
 public:
  Outcome store(const std::string& server, const std::string& user,
                const std::string& password) override {
    GError* raw = nullptr;
    // The label is what a keyring manager shows for the entry; it holds the user and server, never
    // the password.
    const std::string label = "Quillet sync: " + user + " @ " + server;
    const bool stored = secret_password_store_sync(
        sync_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), password.c_str(), nullptr, &raw,
        "server", server.c_str(), "user", user.c_str(), nullptr);
    GErrorPtr error(raw);
    return stored ? Outcome::ok() : Outcome::error(keyring_failure(error.get()));
  }

  Result<std::optional<std::string>> lookup(const std::string& server,
                                            const std::string& user) override {
    using R = Result<std::optional<std::string>>;
    GError* raw = nullptr;
    gchar* found = secret_password_lookup_sync(sync_schema(), nullptr, &raw, "server",
                                               server.c_str(), "user", user.c_str(), nullptr);
    GErrorPtr error(raw);
    // The error is checked first: a failed lookup is an error, while no matching entry is a
    // success with an empty optional.
    if (error) return R::error(keyring_failure(error.get()));
    if (!found) return std::optional<std::string>();
    std::optional<std::string> password;
    // The copy may throw; the catch frees libsecret's buffer before returning, so it is not
    // leaked.
    try {
      password = std::string(found);
    } catch (const std::bad_alloc&) {
      secret_password_free(found);
      return R::error("out of memory");
    }
    // Wiped, not only freed: the keyring's copy is the only one that should outlive the call.
    secret_password_free(found);
    return password;
  }

  Outcome forget_all() override {
    GError* raw = nullptr;
    // Only the schema and no attributes, so every entry of this schema matches. The boolean result
    // is also false when nothing matched, so only the error decides failure.
    secret_password_clear_sync(sync_schema(), nullptr, &raw, nullptr);
    GErrorPtr error(raw);
    return error ? Outcome::error(keyring_failure(error.get())) : Outcome::ok();
  }
};

}  // namespace

std::unique_ptr<SecretStore> make_keyring_secret_store() {
  return std::make_unique<KeyringSecretStore>();
}

}  // namespace quillet
