/*
 * Encrypts a plaintext under a password with PBES2 and wraps the outcome as an
 * EncryptedPrivateKeyInfo. encryptPrivateKeyInfo turns the chosen scheme into a PRF and cipher
 * pair, pbes2Encrypt derives the key and encrypts, and encodeEncryptedPrivateKeyInfo joins the two
 * parts it returns. The salt, IV and iteration count used for the encryption are the very values
 * written into the AlgorithmIdentifier, so a reader can derive the same key again. No state is
 * kept between calls.
 */
#include "keys/pkcs8_encrypt.h"

#include <optional>
#include <stdexcept>
#include <string>

#include "crypto/ciphers.h"
#include "crypto/pbkdf.h"
#include "crypto/random.h"
#include "der/oids.h"
#include "der/writer.h"

namespace {

constexpr size_t kSaltLength = 16;
constexpr size_t kIvLength = 16;  // the block of both ciphers

struct PrfChoice {
  HashAlgorithm hash;
  oids::Oid oid;
};

// Hash and OID leave here as a pair, so the PRF that is run and the PRF that is named cannot drift
// apart. A value other than hmacSm3 falls through to HMAC-SHA-256: a new enumerator needs its own
// line.
PrfChoice prfOf(Pbes2Prf prf) {
  if (prf == Pbes2Prf::hmacSm3) return {HashAlgorithm::sm3, oids::kHmacSm3};
  return {HashAlgorithm::sha256, oids::kHmacSha256};
}

struct CipherChoice {
  BlockCipher cipher;
  oids::Oid oid;
};

CipherChoice cipherOf(Pbes2Cipher cipher) {
  if (cipher == Pbes2Cipher::sm4Cbc) return {BlockCipher::sm4, oids::kSm4Cbc};
  return {BlockCipher::aes256, oids::kAes256Cbc};
}

}  // namespace

Result<void> checkSealOptions(const SealOptions& options) {
  // The count is unsigned: a negative number converted by a caller arrives as a huge value and
  // fails the upper test.
  if (options.iterations < 1 || options.iterations > kMaxSealIterations) {
    return fail("iteration count must be between 1 and " + std::to_string(kMaxSealIterations),
                ErrorKind::invalidArgument);
  }
  return {};
}

Pbes2Sealed pbes2Encrypt(Bytes plaintext, Bytes password, Pbes2Prf prf, Pbes2Cipher cipher, uint64_t iterations) {
  // The scheme given here has no effect, since checkSealOptions looks at the count alone.
  if (!checkSealOptions(SealOptions{SealScheme::aes, iterations})) {
    throw std::invalid_argument("pbes2Encrypt: iteration count out of range");
  }
  const PrfChoice p = prfOf(prf);
  const CipherChoice c = cipherOf(cipher);
  // Drawn anew for each call, so sealing one key twice under one password gives different
  // ciphertexts.
  const std::vector<uint8_t> salt = randomBytes(kSaltLength);
  const std::vector<uint8_t> iv = randomBytes(kIvLength);

  // The derived length follows the cipher: 32 bytes for AES-256, 16 for SM4.
  const std::optional<SecureBytes> key = pbkdf2(p.hash, password, salt, iterations, keyLength(c.cipher));
  if (!key) throw InternalFailure{"pbkdf2"};  // both PRFs are offered
  auto ciphertext = cbcEncryptPadded(c.cipher, *key, iv, plaintext);
  // Key and IV have the cipher's lengths: only a plaintext beyond 2 GiB is refused.
  if (!ciphertext) throw InternalFailure{"cbcEncryptPadded"};

  der::Writer algorithm;
  // The lambdas nest as the DER does, and the order of the calls is the order of the fields.
  algorithm.addConstructed(der::kSequence, [&](der::Writer& pbes2) {
    pbes2.addOid(oids::kPbes2);
    pbes2.addConstructed(der::kSequence, [&](der::Writer& params) {
      params.addConstructed(der::kSequence, [&](der::Writer& kdf) {
        kdf.addOid(oids::kPbkdf2);
        kdf.addConstructed(der::kSequence, [&](der::Writer& kdfParams) {
          kdfParams.add(der::kOctetString, salt);
          kdfParams.addUnsignedInteger(iterations);
          kdfParams.addConstructed(der::kSequence, [&](der::Writer& prfId) {
            prfId.addOid(p.oid);
            // RFC 8018 gives the HMAC-SHA PRFs NULL parameters; HMAC-SM3 has
            // none, and GM readers refuse a NULL there.
            if (prf != Pbes2Prf::hmacSm3) prfId.add(der::kNull, {});
          });
        });
      });
      params.addConstructed(der::kSequence, [&](der::Writer& scheme) {
        scheme.addOid(c.oid);
        scheme.add(der::kOctetString, iv);
      });
    });
  });
  return Pbes2Sealed{algorithm.take(), std::move(*ciphertext)};
}

std::vector<uint8_t> encodeEncryptedPrivateKeyInfo(const Pbes2Sealed& sealed) {
  der::Writer data;
  data.add(der::kOctetString, sealed.ciphertext);
  // sealed.algorithm is already a whole SEQUENCE with its tag and length, so it is copied as it
  // stands; adding it through a Writer would wrap it twice.
  std::vector<uint8_t> content = sealed.algorithm;
  content.insert(content.end(), data.bytes().begin(), data.bytes().end());
  der::Writer w;
  w.add(der::kSequence, content);
  return w.take();
}

std::vector<uint8_t> encryptPrivateKeyInfo(Bytes privateKeyInfo, Bytes password, const SealOptions& options) {
  // One flag picks both the PRF and the cipher, which keeps the pairs to the two documented forms.
  const bool sm4 = options.scheme == SealScheme::sm4;
  return encodeEncryptedPrivateKeyInfo(
      pbes2Encrypt(privateKeyInfo, password, sm4 ? Pbes2Prf::hmacSm3 : Pbes2Prf::hmacSha256,
                   sm4 ? Pbes2Cipher::sm4Cbc : Pbes2Cipher::aes256Cbc, options.iterations));
}
