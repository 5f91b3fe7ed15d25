/*
 * Checks ECDSA and RSA signatures through OpenSSL's EVP interface, and turns an r, s pair into DER
 * and back. The verifiers first screen the hash, the key and the signature themselves and answer
 * false for what they do not take; only then do they build an EVP_PKEY from the raw numbers and
 * pass it to digestVerify, with a callback that sets the padding. The order matters because the
 * key builders throw when OpenSSL refuses a parameter, so a bad key has to be caught before it
 * gets there.
 */
#include "crypto/signatures.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include "crypto/init.h"
#include "crypto/ossl.h"
#include "der/reader.h"
#include "der/writer.h"

namespace {

using PKey = Owned<EVP_PKEY, EVP_PKEY_free>;
using PKeyCtx = Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;
using ParamBld = Owned<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>;
using Params = Owned<OSSL_PARAM, OSSL_PARAM_free>;

// Serves ECDSA and both hashes of PSS; verifyRsaPkcs1 admits MD5 beside it.
bool isShaFamily(HashAlgorithm h) {
  switch (h) {
    case HashAlgorithm::sha1:
    case HashAlgorithm::sha224:
    case HashAlgorithm::sha256:
    case HashAlgorithm::sha384:
    case HashAlgorithm::sha512:
    case HashAlgorithm::sha512_224:
    case HashAlgorithm::sha512_256: return true;
    case HashAlgorithm::md2:
    case HashAlgorithm::md5:
    case HashAlgorithm::sm3: return false;
  }
  return false;
}

// OpenSSL's name for the curves ECDSA is offered on; nullptr for SM2.
const char* ecdsaGroupName(Curve c) {
  switch (c) {
    case Curve::P224: return "secp224r1";
    case Curve::P256: return "prime256v1";
    case Curve::P384: return "secp384r1";
    case Curve::P521: return "secp521r1";
    case Curve::SM2: return nullptr;
  }
  return nullptr;
}

// A public key of type `type` from its parameters; the values were checked
// before, so OpenSSL refusing them is its own fault.
PKey publicKeyFromData(const char* type, OSSL_PARAM* params) {
  initCrypto();
  PKeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, type, nullptr));
  if (!ctx) throw InternalFailure{"EVP_PKEY_CTX_new_from_name"};
  ossl::require(EVP_PKEY_fromdata_init(ctx.get()), "EVP_PKEY_fromdata_init");
  EVP_PKEY* key = nullptr;
  ossl::require(EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params), "EVP_PKEY_fromdata");
  return PKey(key);
}

PKey rsaPublicKey(const BigInt& n, const BigInt& e) {
  // The builder refers to n and e until OSSL_PARAM_BLD_to_param copies them out, so both must
  // outlive that call.
  ParamBld bld(ossl::allocated(OSSL_PARAM_BLD_new()));
  ossl::require(OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, n.get()), "OSSL_PARAM_BLD_push_BN");
  ossl::require(OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, e.get()), "OSSL_PARAM_BLD_push_BN");
  Params params(ossl::allocated(OSSL_PARAM_BLD_to_param(bld.get())));
  return publicKeyFromData("RSA", params.get());
}

// The RSA key and signature length the verifiers take (see the header).
bool acceptableRsa(const BigInt& n, const BigInt& e, Bytes signature) {
  // Zero needs no test of its own, being even, so 3 is the smallest exponent that passes. A
  // 2048-bit modulus takes a signature of exactly 256 bytes.
  return !n.isNegative() && BN_is_odd(n.get()) == 1 && n.bitLength() <= kMaxRsaModulusBits &&
         !e.isNegative() && BN_is_odd(e.get()) == 1 && !BN_is_one(e.get()) && e.bitLength() <= kMaxRsaExponentBits &&
         signature.size() == n.byteLength();
}

// A setting call on a signing context: OpenSSL returns a positive value on
// success.
void set(int result, const char* call) { ossl::require(result > 0 ? 1 : 0, call); }

// EVP_DigestVerify of the signature over the message with the hash; the
// context is adjusted by `configure` first. Any answer but 1 from the check
// itself is an invalid signature (the malformed ones come back as errors).
template <class Configure>
bool digestVerify(EVP_PKEY* key, HashAlgorithm hash, Bytes message, Bytes signature, Configure configure) {
  ossl::MdCtx ctx(ossl::allocated(EVP_MD_CTX_new()));
  EVP_PKEY_CTX* pctx = nullptr;  // owned by ctx
  ossl::require(EVP_DigestVerifyInit_ex(ctx.get(), &pctx, ossl::digestName(hash), nullptr, nullptr, key, nullptr),
                "EVP_DigestVerifyInit_ex");
  // The key context exists only once the init call has made it, so the padding is set between init
  // and verify.
  configure(pctx);
  const int verdict = EVP_DigestVerify(ctx.get(), ossl::orEmpty(signature), signature.size(),
                                       ossl::orEmpty(message), message.size());
  // A refused signature can leave entries in the thread's error queue; they are dropped so that a
  // later failure is not read together with them.
  if (verdict != 1) ERR_clear_error();
  return verdict == 1;
}

}  // namespace

std::optional<EcSignature> decodeEcSignature(Bytes der) {
  der::Status status;
  der::Reader outer(der, status);
  der::Reader fields = outer.enter(der::kSequence);
  const Bytes r = fields.integer();
  const Bytes s = fields.integer();
  fields.expectEnd();
  outer.expectEnd();
  // One status gathers the failures of all the reads above, so r and s are not used until it has
  // been looked at.
  if (status.failed()) return std::nullopt;
  EcSignature sig{BigInt::fromSigned(r), BigInt::fromSigned(s)};
  // DER integers are signed: content byte FF is -1, not 255, and is refused here.
  if (sig.r.isNegative() || sig.r.isZero() || sig.s.isNegative() || sig.s.isZero()) return std::nullopt;
  return sig;
}

std::vector<uint8_t> encodeEcSignature(const BigInt& r, const BigInt& s) {
  der::Writer w;
  w.addConstructed(der::kSequence, [&](der::Writer& seq) {
    seq.addUnsignedInteger(r.toPadded(0));
    seq.addUnsignedInteger(s.toPadded(0));
  });
  return w.take();
}

bool verifyEcdsa(const ECPublicKey& key, HashAlgorithm hash, Bytes message, Bytes derSignature) {
  const char* group = ecdsaGroupName(key.curve);
  // The decoded r and s are dropped: decoding only enforces the strict form, and OpenSSL parses
  // the same bytes again below.
  if (group == nullptr || !isShaFamily(hash) || !isOnCurve(key.curve, key.x, key.y) ||
      !decodeEcSignature(derSignature)) {
    return false;
  }
  auto point = uncompressedPoint(key, coordinateBytes(key.curve));
  // The parameters point at group and point without copying them, so both must live until the key
  // is built. Length 0 makes OpenSSL measure the string.
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, const_cast<char*>(group), 0),
      OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size()),
      OSSL_PARAM_construct_end(),
  };
  PKey pkey = publicKeyFromData("EC", params);
  return digestVerify(pkey.get(), hash, message, derSignature, [](EVP_PKEY_CTX*) {});
}

bool verifyRsaPkcs1(const BigInt& n, const BigInt& e, HashAlgorithm hash, Bytes message, Bytes signature) {
  if ((hash != HashAlgorithm::md5 && !isShaFamily(hash)) || !acceptableRsa(n, e, signature)) return false;
  PKey pkey = rsaPublicKey(n, e);
  return digestVerify(pkey.get(), hash, message, signature, [](EVP_PKEY_CTX* pctx) {
    set(EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING), "EVP_PKEY_CTX_set_rsa_padding");
  });
}

bool verifyRsaPss(const BigInt& n, const BigInt& e, HashAlgorithm hash, HashAlgorithm mgf1Hash, int saltLength,
                  Bytes message, Bytes signature) {
  // Negative salt lengths are special values to OpenSSL, such as deducing the length from the
  // signature, so they must not reach it.
  if (!isShaFamily(hash) || !isShaFamily(mgf1Hash) || saltLength < 0 || !acceptableRsa(n, e, signature)) {
    return false;
  }
  // The encoded message has ceil((modBits - 1) / 8) bytes and holds the
  // hash, the salt and two more.
  const size_t encodedBytes = static_cast<size_t>(n.bitLength() + 6) / 8;
  // With 1024 bits and SHA-512 there are 128 bytes: a 62-byte salt just fits (64 + 62 + 2), a
  // 64-byte one does not.
  if (encodedBytes < digestLength(hash) + static_cast<size_t>(saltLength) + 2) return false;
  PKey pkey = rsaPublicKey(n, e);
  // The padding goes first, since OpenSSL refuses the MGF1 hash and salt length while the context
  // is not in PSS mode.
  return digestVerify(pkey.get(), hash, message, signature, [&](EVP_PKEY_CTX* pctx) {
    set(EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PSS_PADDING), "EVP_PKEY_CTX_set_rsa_padding");
    set(EVP_PKEY_CTX_set_rsa_mgf1_md_name(pctx, ossl::digestName(mgf1Hash), nullptr),
        "EVP_PKEY_CTX_set_rsa_mgf1_md_name");
    set(EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, saltLength), "EVP_PKEY_CTX_set_rsa_pss_saltlen");
  });
}
