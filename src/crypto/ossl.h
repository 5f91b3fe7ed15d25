// Private to src/crypto: the OpenSSL objects this folder holds and how it
// treats OpenSSL's failures.
#pragma once

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>

#include <new>
#include <span>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "base/owned.h"
#include "crypto/ciphers.h"
#include "crypto/curves.h"
#include "crypto/digests.h"

namespace ossl {

using BnCtx = Owned<BN_CTX, BN_CTX_free>;
using Group = Owned<EC_GROUP, EC_GROUP_free>;
using Point = Owned<EC_POINT, EC_POINT_free>;
using Md = Owned<EVP_MD, EVP_MD_free>;
using MdCtx = Owned<EVP_MD_CTX, EVP_MD_CTX_free>;
using Cipher = Owned<EVP_CIPHER, EVP_CIPHER_free>;
using CipherCtx = Owned<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>;
using Kdf = Owned<EVP_KDF, EVP_KDF_free>;
using KdfCtx = Owned<EVP_KDF_CTX, EVP_KDF_CTX_free>;

// An object OpenSSL allocated: null means memory ran out.
template <class T>
T* allocated(T* p) {
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

// A call that fails only when OpenSSL itself is at fault (its return value
// is 1 on success).
inline void require(int result, const char* call) {
  if (result != 1) throw InternalFailure{call};
}

// OpenSSL's name for a block cipher in CBC or ECB mode; nullptr for RC2 in
// ECB, which is not offered.
const char* cipherName(BlockCipher c, bool cbc);

// OpenSSL's name for a hash; nullptr for MD2, which is ours.
const char* digestName(HashAlgorithm h);
// The fetched hash; null for MD2, which is ours. The default provider has
// every other one, so a failed fetch is OpenSSL's fault (InternalFailure).
Md fetchDigest(HashAlgorithm h);

// A non-null pointer for empty inputs: some OpenSSL entry points take a null
// buffer as "absent" rather than "empty".
inline const uint8_t* orEmpty(Bytes s) {
  static const uint8_t kEmpty[1] = {0};
  return s.empty() ? kEmpty : s.data();
}

// ---- signing (crypto/signing.cpp): the keys OpenSSL signs with ----

using PKey = Owned<EVP_PKEY, EVP_PKEY_free>;

// The key as an OpenSSL key pair of its curve ("EC"); D passes through a
// wiping buffer.
PKey privateKeyObject(const ECPrivateKey& key);

// EVP_DigestSign of `message` with `hash` by `key`: the signature OpenSSL
// gives (for an EC key the DER SEQUENCE { r, s }).
std::vector<uint8_t> digestSign(EVP_PKEY* key, HashAlgorithm hash, Bytes message);

}  // namespace ossl
