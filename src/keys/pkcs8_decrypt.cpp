#include "keys/pkcs8_decrypt.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "crypto/ciphers.h"
#include "crypto/pbkdf.h"
#include "crypto/scrypt.h"
#include "der/algorithm_identifier.h"
#include "der/oids.h"
#include "der/pem.h"

namespace {

// ---- messages ----

constexpr std::string_view kNotEncryptedKey = "pkcs8: only PKCS #5 v2.0 supported";
constexpr std::string_view kPemInput = "pkcs8: this method just supports DER-encoded key";
constexpr std::string_view kBadPbes2Params = "pkcs8: invalid PBES2 parameters";
constexpr std::string_view kUnknownScheme = "pkcs8: only part of PBES1/PBES2 supported";
constexpr std::string_view kBadKdfParams = "pbes: invalid KDF parameters";
constexpr std::string_view kUnknownPrf = "pbes/pbkdf2: unsupported hash function";
constexpr std::string_view kScryptBadN = "scrypt: N must be > 1 and a power of 2";
constexpr std::string_view kScryptTooLarge = "scrypt: parameters are too large";
constexpr std::string_view kScryptZeroRp = "scrypt: r and p must be at least 1";
constexpr std::string_view kDecryptionError = "pbes: decryption error, please verify the password and try again";
constexpr std::string_view kLegacyMissing =
    "pbes: DES and RC2 need OpenSSL's legacy provider, which could not be loaded";

std::unexpected<Error> failWith(std::string_view m, ErrorKind kind = ErrorKind::malformed) {
  return fail(std::string(m), kind);
}

std::unexpected<Error> iterationsOverLimit(int64_t limit) {
  return fail("pbes: iteration count above the limit of " + std::to_string(limit), ErrorKind::limitExceeded);
}
std::unexpected<Error> scryptMemoryOverLimit() {
  return fail("pbes: scrypt memory 128*r*(N+p+2) above the limit of " + std::to_string(kMaxScryptMemory) + " bytes",
              ErrorKind::limitExceeded);
}
std::unexpected<Error> scryptWorkOverLimit() {
  return fail("pbes: scrypt work N*r*p above the limit of " + std::to_string(kMaxScryptWork), ErrorKind::limitExceeded);
}
std::unexpected<Error> derivationWorkOverLimit() {
  return fail("pbes: key derivation work above the limit of " + std::to_string(kMaxDerivationWork) + " units",
              ErrorKind::limitExceeded);
}
std::unexpected<Error> decryptionError() { return failWith(kDecryptionError, ErrorKind::decryptionFailed); }

// A derivation the decryptor asked for: every request it makes is one the
// function offers, so an empty result is a fault of the program.
SecureBytes derived(std::optional<SecureBytes> key, const char* function) {
  if (!key) throw InternalFailure{function};
  return std::move(*key);
}

// The parameters element as a reader over the SEQUENCE it must be.
der::Reader parametersSequence(der::Status& status, const std::optional<der::Element>& parameters) {
  return der::parametersReader(parameters, status).enter(der::kSequence);
}

// ---- PBES2 tables ----

enum class Mode { cbc, gcm, ecb };

struct CipherChoice {
  BlockCipher cipher;
  Mode mode;
};

std::optional<CipherChoice> lookupCipher(const der::AlgorithmIdentifier& scheme) {
  // The plain SM4 identifier names no mode: parameters (an IV) mean CBC.
  if (scheme.oid == oids::kSm4) return CipherChoice{BlockCipher::sm4, scheme.parameters ? Mode::cbc : Mode::ecb};
  struct Row {
    std::string_view oid;
    CipherChoice choice;
  };
  static constexpr Row kRows[] = {
      {oids::kAes128Cbc, {BlockCipher::aes128, Mode::cbc}}, {oids::kAes192Cbc, {BlockCipher::aes192, Mode::cbc}},
      {oids::kAes256Cbc, {BlockCipher::aes256, Mode::cbc}}, {oids::kAes128Gcm, {BlockCipher::aes128, Mode::gcm}},
      {oids::kAes192Gcm, {BlockCipher::aes192, Mode::gcm}}, {oids::kAes256Gcm, {BlockCipher::aes256, Mode::gcm}},
      {oids::kDesCbc, {BlockCipher::des, Mode::cbc}},       {oids::kDesEde3Cbc, {BlockCipher::desEde3, Mode::cbc}},
      {oids::kSm4Cbc, {BlockCipher::sm4, Mode::cbc}},       {oids::kSm4Gcm, {BlockCipher::sm4, Mode::gcm}},
      {oids::kSm4Ecb, {BlockCipher::sm4, Mode::ecb}},
  };
  for (const auto& row : kRows) {
    if (row.oid == scheme.oid) return row.choice;
  }
  return std::nullopt;
}

enum class Kdf { pbkdf2, pbkdf2Sm, scrypt };

std::optional<Kdf> lookupKdf(std::string_view algorithm) {
  if (algorithm == oids::kPbkdf2) return Kdf::pbkdf2;
  if (algorithm == oids::kPbkdf2Sm) return Kdf::pbkdf2Sm;
  if (algorithm == oids::kScrypt) return Kdf::scrypt;
  return std::nullopt;
}

std::optional<HashAlgorithm> lookupPrf(std::string_view prf) {
  struct Row {
    std::string_view oid;
    HashAlgorithm hash;
  };
  static constexpr Row kRows[] = {
      {oids::kHmacSha1, HashAlgorithm::sha1},         {oids::kHmacSha224, HashAlgorithm::sha224},
      {oids::kHmacSha256, HashAlgorithm::sha256},     {oids::kHmacSha384, HashAlgorithm::sha384},
      {oids::kHmacSha512, HashAlgorithm::sha512},     {oids::kHmacSha512_224, HashAlgorithm::sha512_224},
      {oids::kHmacSha512_256, HashAlgorithm::sha512_256}, {oids::kHmacSm3, HashAlgorithm::sm3},
  };
  for (const auto& row : kRows) {
    if (row.oid == prf) return row.hash;
  }
  return std::nullopt;
}

// ---- key derivation ----

// PBKDF2-params: salt OCTET STRING, iterationCount INTEGER, keyLength INTEGER
// OPTIONAL (ignored), prf AlgorithmIdentifier OPTIONAL. Like every parameter
// structure here, it is read as far as the fields go: what follows is not
// examined, since the key's decryption (padding, tag) is the check that counts.
struct Pbkdf2Params {
  Bytes salt;
  int64_t iterations = 0;
  std::optional<std::string> prf;  // absent: the identifier's default
};

Pbkdf2Params readPbkdf2Params(der::Reader& seq) {
  Pbkdf2Params p;
  p.salt = seq.octetString();
  p.iterations = seq.int64();
  if (seq.peek(der::kInteger)) seq.int64();
  if (seq.peek(der::kSequence)) p.prf = der::readAlgorithmIdentifier(seq).oid;
  return p;
}

// scrypt-params: salt OCTET STRING, costParameter, blockSize and
// parallelizationParameter INTEGERs, keyLength INTEGER OPTIONAL (ignored).
struct ScryptParams {
  Bytes salt;
  int64_t n = 0;
  int64_t r = 0;
  int64_t p = 0;
};

ScryptParams readScryptParams(der::Reader& seq) {
  ScryptParams s;
  s.salt = seq.octetString();
  for (int64_t* field : {&s.n, &s.r, &s.p}) *field = seq.int64();
  if (seq.peek(der::kInteger)) seq.int64();
  return s;
}

Result<SecureBytes> derivePbkdf2(Kdf kdf, const Pbkdf2Params& params, Bytes password, size_t keyLength) {
  HashAlgorithm prf = kdf == Kdf::pbkdf2Sm ? HashAlgorithm::sm3 : HashAlgorithm::sha1;
  if (params.prf) {
    auto found = lookupPrf(*params.prf);
    if (!found) return failWith(kUnknownPrf, ErrorKind::unsupported);
    prf = *found;
  }
  if (params.iterations > kMaxIterations) return iterationsOverLimit(kMaxIterations);
  // A count below 1 means one iteration.
  const uint64_t iterations = params.iterations < 1 ? 1 : static_cast<uint64_t>(params.iterations);
  if (pbkdf2Work(prf, iterations, params.salt.size(), keyLength) > kMaxDerivationWork) {
    return derivationWorkOverLimit();
  }
  return derived(pbkdf2(prf, password, params.salt, iterations, keyLength), "pbkdf2");
}

// RFC 7914's own checks, in their order, then ours.
Result<void> checkScryptParams(const ScryptParams& params, size_t keyLength) {
  const int64_t n = params.n, r = params.r, p = params.p;
  if (n <= 1 || (n & (n - 1)) != 0) return failWith(kScryptBadN);
  // On M = 2^63 - 1; the r·p product is taken modulo 2^64 as unsigned, so
  // negative values fail it as too large.
  constexpr int64_t kM = INT64_MAX;
  if (static_cast<uint64_t>(r) * static_cast<uint64_t>(p) >= (uint64_t{1} << 30)) {
    return failWith(kScryptTooLarge, ErrorKind::limitExceeded);
  }
  if (r < 1 || p < 1) return failWith(kScryptZeroRp);
  if (r > kM / 128 / p || r > kM / 256 || n > kM / 128 / r) return failWith(kScryptTooLarge, ErrorKind::limitExceeded);
  // Our own bounds. r·p < 2^30 here.
  const uint64_t un = static_cast<uint64_t>(n), ur = static_cast<uint64_t>(r), up = static_cast<uint64_t>(p);
  if (scryptMemory(un, ur, up) > kMaxScryptMemory) return scryptMemoryOverLimit();
  if (ur * up > kMaxScryptWork || un > kMaxScryptWork / (ur * up)) return scryptWorkOverLimit();
  if (scryptWork(un, ur, up, params.salt.size(), keyLength) > kMaxDerivationWork) return derivationWorkOverLimit();
  return {};
}

Result<SecureBytes> deriveScrypt(const ScryptParams& params, Bytes password, size_t keyLength) {
  if (auto ok = checkScryptParams(params, keyLength); !ok) return std::unexpected(ok.error());
  return derived(scrypt(password, params.salt, static_cast<uint64_t>(params.n), static_cast<uint64_t>(params.r),
                        static_cast<uint64_t>(params.p), keyLength),
                 "scrypt");
}

Result<SecureBytes> deriveKey(Kdf kdf, const std::optional<der::Element>& parameters, Bytes password,
                              size_t keyLength) {
  der::Status status{std::string(kBadKdfParams)};
  der::Reader seq = parametersSequence(status, parameters);
  if (kdf == Kdf::scrypt) {
    const ScryptParams params = readScryptParams(seq);
    if (status.failed()) return fail(status.message());
    return deriveScrypt(params, password, keyLength);
  }
  const Pbkdf2Params params = readPbkdf2Params(seq);
  if (status.failed()) return fail(status.message());
  return derivePbkdf2(kdf, params, password, keyLength);
}

// ---- decryption ----

std::unexpected<Error> cipherFailure(CipherFault fault) {
  if (fault == CipherFault::unavailable) return failWith(kLegacyMissing, ErrorKind::unsupported);
  return decryptionError();
}

// CBC, then PKCS#7 padding removed; a wrong key shows as bad padding.
Result<SecureBytes> decryptCbcUnpadded(BlockCipher cipher, Bytes key, Bytes iv, Bytes data) {
  auto plain = cbcDecrypt(cipher, key, iv, data);
  if (!plain) return cipherFailure(plain.error());
  auto length = pkcs7Unpad(*plain, blockSize(cipher));
  if (!length) return decryptionError();
  plain->resize(*length);
  return std::move(*plain);
}

// CBC with the IV held in the parameters as one OCTET STRING.
Result<SecureBytes> decryptCbc(BlockCipher cipher, const std::optional<der::Element>& parameters, Bytes key,
                               Bytes data) {
  der::Status status;
  const Bytes iv = der::parametersReader(parameters, status).octetString();
  if (status.failed()) return decryptionError();
  return decryptCbcUnpadded(cipher, key, iv, data);
}

// GCMParameters { nonce OCTET STRING, icvLen INTEGER DEFAULT 12 }; only a
// 16-byte ICV is taken. The data is the ciphertext followed by the tag.
Result<SecureBytes> decryptGcm(BlockCipher cipher, const std::optional<der::Element>& parameters, Bytes key,
                               Bytes data) {
  der::Status status;
  der::Reader seq = parametersSequence(status, parameters);
  const Bytes nonce = seq.octetString();
  const int64_t icvLength = seq.peek(der::kInteger) ? seq.int64() : 12;
  if (status.failed() || icvLength != static_cast<int64_t>(kGcmTagLength) || nonce.empty() ||
      data.size() < kGcmTagLength) {
    return decryptionError();
  }
  const size_t textLength = data.size() - kGcmTagLength;
  auto plain = gcmDecrypt(cipher, key, nonce, data.first(textLength), data.subspan(textLength));
  if (!plain) return cipherFailure(plain.error());
  return std::move(*plain);
}

// ECB without parameters; padding is removed only when it is valid.
Result<SecureBytes> decryptEcb(BlockCipher cipher, Bytes key, Bytes data) {
  auto plain = ecbDecrypt(cipher, key, data);
  if (!plain) return cipherFailure(plain.error());
  if (auto length = pkcs7Unpad(*plain, blockSize(cipher))) plain->resize(*length);
  return std::move(*plain);
}

Result<SecureBytes> decryptPbes2(const der::AlgorithmIdentifier& algorithm, Bytes data, Bytes password) {
  der::Status status{std::string(kBadPbes2Params)};
  der::Reader seq = parametersSequence(status, algorithm.parameters);
  const der::AlgorithmIdentifier kdfAlgorithm = der::readAlgorithmIdentifier(seq);
  const der::AlgorithmIdentifier scheme = der::readAlgorithmIdentifier(seq);
  if (status.failed()) return fail(status.message());

  auto cipher = lookupCipher(scheme);
  if (!cipher) return fail("pbes: unsupported cipher (OID: " + scheme.oid + ")", ErrorKind::unsupported);
  auto kdf = lookupKdf(kdfAlgorithm.oid);
  if (!kdf) return fail("pbes: unsupported KDF (OID: " + kdfAlgorithm.oid + ")", ErrorKind::unsupported);
  auto key = deriveKey(*kdf, kdfAlgorithm.parameters, password, keyLength(cipher->cipher));
  if (!key) return std::unexpected(key.error());

  switch (cipher->mode) {
    case Mode::cbc: return decryptCbc(cipher->cipher, scheme.parameters, *key, data);
    case Mode::gcm: return decryptGcm(cipher->cipher, scheme.parameters, *key, data);
    case Mode::ecb: return decryptEcb(cipher->cipher, *key, data);
  }
  return decryptionError();
}

// ---- PBES1 ----

struct Pbes1Scheme {
  std::string_view oid;
  HashAlgorithm hash;
  BlockCipher cipher;
};

constexpr Pbes1Scheme kPbes1Schemes[] = {
    {oids::kPbeMd2Des, HashAlgorithm::md2, BlockCipher::des},   {oids::kPbeMd2Rc2, HashAlgorithm::md2, BlockCipher::rc2_64},
    {oids::kPbeMd5Des, HashAlgorithm::md5, BlockCipher::des},   {oids::kPbeMd5Rc2, HashAlgorithm::md5, BlockCipher::rc2_64},
    {oids::kPbeSha1Des, HashAlgorithm::sha1, BlockCipher::des}, {oids::kPbeSha1Rc2, HashAlgorithm::sha1, BlockCipher::rc2_64},
};

// PBEParameter { salt OCTET STRING, iterationCount INTEGER }; key and IV are
// the first 16 bytes of the iterated hash of password and salt.
Result<SecureBytes> decryptPbes1(const Pbes1Scheme& scheme, const der::AlgorithmIdentifier& algorithm,
                                 Bytes data, Bytes password) {
  der::Status status;
  der::Reader seq = parametersSequence(status, algorithm.parameters);
  const Bytes salt = seq.octetString();
  const int64_t iterations = seq.int64();
  if (status.failed()) return fail(status.message());
  const int64_t limit = scheme.hash == HashAlgorithm::md2 ? kMaxMd2Iterations : kMaxIterations;
  if (iterations > limit) return iterationsOverLimit(limit);
  const uint64_t count = iterations < 1 ? 1 : static_cast<uint64_t>(iterations);
  if (pbes1Work(scheme.hash, count, password.size(), salt.size()) > kMaxDerivationWork) {
    return derivationWorkOverLimit();
  }

  const SecureBytes t = derived(pbkdf1(scheme.hash, password, salt, count, 16), "pbkdf1");
  return decryptCbcUnpadded(scheme.cipher, Bytes(t.data(), 8), Bytes(t.data() + 8, 8), data);
}

}  // namespace

Result<SecureBytes> decryptPrivateKeyInfo(Bytes input, Bytes password) {
  der::Status status;
  der::Reader in(input, status);
  der::Reader body = in.enter(der::kSequence);
  const der::AlgorithmIdentifier algorithm = der::readAlgorithmIdentifier(body);
  const Bytes encryptedData = body.octetString();  // anything after it is not read, as in the key itself
  if (status.failed()) return failWith(firstPemBlock(input) ? kPemInput : kNotEncryptedKey);

  if (algorithm.oid == oids::kPbes2 || algorithm.oid == oids::kPbes2Sm) {
    return decryptPbes2(algorithm, encryptedData, password);
  }
  for (const auto& scheme : kPbes1Schemes) {
    if (scheme.oid == algorithm.oid) return decryptPbes1(scheme, algorithm, encryptedData, password);
  }
  return failWith(kUnknownScheme, ErrorKind::unsupported);
}
