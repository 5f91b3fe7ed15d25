/*
 * Derives a public key by loading the raw secret into an OpenSSL key and reading its public half
 * back. A wrong length yields nullopt, whereas OpenSSL failures throw.
 */
#include "crypto/curve25519.h"

#include "crypto/ossl.h"

namespace {

using PKey = Owned<EVP_PKEY, EVP_PKEY_free>;

}  // namespace

std::optional<std::array<uint8_t, 32>> curve25519PublicKey(Curve25519Kind kind, Bytes secret) {
  std::array<uint8_t, 32> out{};
  if (secret.size() != out.size()) return std::nullopt;
  const int type = kind == Curve25519Kind::ed25519 ? EVP_PKEY_ED25519 : EVP_PKEY_X25519;
  // Any 32 bytes are a private key of either kind: a failure is OpenSSL's.
  PKey key(EVP_PKEY_new_raw_private_key(type, nullptr, secret.data(), secret.size()));
  if (!key) throw InternalFailure{"EVP_PKEY_new_raw_private_key"};
  // Goes in as the buffer's capacity and comes back as the count written, which must be 32.
  size_t length = out.size();
  ossl::require(EVP_PKEY_get_raw_public_key(key.get(), out.data(), &length), "EVP_PKEY_get_raw_public_key");
  if (length != out.size()) throw InternalFailure{"EVP_PKEY_get_raw_public_key"};
  return out;
}
