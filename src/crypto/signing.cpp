// ECDSA signing through OpenSSL: the key pair handed over, and one
// EVP_DigestSign run. (SM2 signatures are crypto/sm2.h's.)
#include <openssl/core_names.h>
#include <openssl/objects.h>

#include "base/secure_bytes.h"
#include "crypto/init.h"
#include "crypto/ossl.h"
#include "crypto/signatures.h"

namespace ossl {

namespace {

using PKeyCtx = Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;

}  // namespace

// Accepts SM2 keys as well: the key type is "EC" for every curve, and the group name tells them
// apart.
PKey privateKeyObject(const ECPrivateKey& key) {
  initCrypto();
  const Curve curve = key.curve();
  const size_t width = coordinateBytes(curve);
  // OpenSSL's short name of the group: "SM2", "prime256v1", "secp384r1", ...
  const char* group = OBJ_nid2sn(EC_GROUP_get_curve_name(curveGroup(curve)));
  if (group == nullptr) throw InternalFailure{"OBJ_nid2sn"};
  // OpenSSL takes integer parameters in the machine's byte order, hence the native conversion. The
  // fixed width keeps the buffer's length from showing how large d is.
  SecureBytes d(width);
  if (BN_bn2nativepad(key.d().get(), d.data(), static_cast<int>(width)) != static_cast<int>(width)) {
    throw InternalFailure{"BN_bn2nativepad"};
  }
  std::vector<uint8_t> point = uncompressedPoint(key.publicKey(), width);
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, const_cast<char*>(group), 0),
      OSSL_PARAM_construct_BN(OSSL_PKEY_PARAM_PRIV_KEY, d.data(), d.size()),
      OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size()),
      OSSL_PARAM_construct_end(),
  };
  PKeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  if (!ctx) throw InternalFailure{"EVP_PKEY_CTX_new_from_name"};
  require(EVP_PKEY_fromdata_init(ctx.get()), "EVP_PKEY_fromdata_init");
  EVP_PKEY* pkey = nullptr;
  require(EVP_PKEY_fromdata(ctx.get(), &pkey, EVP_PKEY_KEYPAIR, params), "EVP_PKEY_fromdata");
  return PKey(pkey);
}

// Signs in two calls: the first, without a buffer, yields an upper bound for the length, the
// second writes the signature and its true length. DER makes these differ: on P-256 the bound is
// 72 bytes, but r and s without a leading zero byte take 70, so the vector is cut afterwards.
std::vector<uint8_t> digestSign(EVP_PKEY* key, HashAlgorithm hash, Bytes message) {
  MdCtx ctx(allocated(EVP_MD_CTX_new()));
  require(EVP_DigestSignInit_ex(ctx.get(), nullptr, digestName(hash), nullptr, nullptr, key, nullptr),
          "EVP_DigestSignInit_ex");
  size_t length = 0;
  require(EVP_DigestSign(ctx.get(), nullptr, &length, orEmpty(message), message.size()), "EVP_DigestSign");
  std::vector<uint8_t> signature(length);
  require(EVP_DigestSign(ctx.get(), signature.data(), &length, orEmpty(message), message.size()), "EVP_DigestSign");
  signature.resize(length);
  return signature;
}

}  // namespace ossl

// ---- ECDSA ----

std::optional<std::vector<uint8_t>> ecdsaSign(const ECPrivateKey& key, HashAlgorithm hash, Bytes message) {
  // Narrower than verifyEcdsa, which also takes SHA-512/224 and SHA-512/256.
  switch (hash) {
    case HashAlgorithm::sha1:
    case HashAlgorithm::sha224:
    case HashAlgorithm::sha256:
    case HashAlgorithm::sha384:
    case HashAlgorithm::sha512: break;
    default: return std::nullopt;
  }
  // privateKeyObject would build a key for this curve too, so it has to be turned away here.
  if (key.curve() == Curve::SM2) return std::nullopt;
  const ossl::PKey pkey = ossl::privateKeyObject(key);
  return ossl::digestSign(pkey.get(), hash, message);
}
