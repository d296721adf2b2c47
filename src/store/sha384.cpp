/*
 * Computes a SHA-384 digest with OpenSSL's one-shot EVP_Digest into a 48-byte string, throwing
 * when the call fails or reports another length.
 */
#include "store/sha384.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace quillet {

std::string sha384(std::string_view data) {
  std::string digest(48, '\0');
  unsigned int size = 0;
  if (EVP_Digest(data.data(), data.size(), reinterpret_cast<unsigned char*>(digest.data()), &size,
                 EVP_sha384(), nullptr) != 1 ||
      size != digest.size()) {
    throw std::runtime_error("SHA-384 digest failed");
  }
  return digest;
}

}  // namespace quillet
