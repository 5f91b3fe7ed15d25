/*
 * Computes an HMAC in one call through OpenSSL's EVP_MAC interface: the hash is chosen by name,
 * then the context is keyed, fed and finished.
 */
#include "crypto/hmac.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include "crypto/init.h"
#include "crypto/ossl.h"

namespace {

using Mac = Owned<EVP_MAC, EVP_MAC_free>;
using MacCtx = Owned<EVP_MAC_CTX, EVP_MAC_CTX_free>;

}  // namespace

std::optional<SecureBytes> hmac(HashAlgorithm h, Bytes key, Bytes data) {
  const char* name = ossl::digestName(h);
  if (name == nullptr) return std::nullopt;
  initCrypto();
  Mac mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
  if (!mac) throw InternalFailure{"EVP_MAC_fetch"};
  MacCtx ctx(ossl::allocated(EVP_MAC_CTX_new(mac.get())));
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>(name), 0),
      OSSL_PARAM_construct_end(),
  };
  // A null key tells EVP_MAC_init that no key is being supplied, so an empty key needs orEmpty's
  // non-null pointer.
  ossl::require(EVP_MAC_init(ctx.get(), ossl::orEmpty(key), key.size(), params), "EVP_MAC_init");
  ossl::require(EVP_MAC_update(ctx.get(), ossl::orEmpty(data), data.size()), "EVP_MAC_update");
  SecureBytes out(digestLength(h));
  size_t length = 0;
  ossl::require(EVP_MAC_final(ctx.get(), out.data(), &length, out.size()), "EVP_MAC_final");
  // Catches digestLength disagreeing with the size OpenSSL actually wrote.
  if (length != out.size()) throw InternalFailure{"EVP_MAC_final"};
  return out;
}
