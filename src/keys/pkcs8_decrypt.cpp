#include "keys/pkcs8_decrypt.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "crypto/ciphers.h"
#include "der/reader.h"
#include "crypto/digests.h"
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
constexpr std::string_view kDerivationFailed = "pbes: key derivation failed";

std::unexpected<Error> failWith(std::string_view m) { return fail(std::string(m)); }

std::unexpected<Error> unsupportedCipher(const std::string& oid) {
  return fail("pbes: unsupported cipher (OID: " + oid + ")");
}
std::unexpected<Error> unsupportedKdf(const std::string& oid) {
  return fail("pbes: unsupported KDF (OID: " + oid + ")");
}
std::unexpected<Error> iterationsOverLimit(int64_t limit) {
  return fail("pbes: iteration count above the limit of " + std::to_string(limit));
}
std::unexpected<Error> scryptMemoryOverLimit() {
  return fail("pbes: scrypt memory 128*r*(N+p+2) above the limit of " + std::to_string(kMaxScryptMemory) + " bytes");
}
std::unexpected<Error> scryptWorkOverLimit() {
  return fail("pbes: scrypt work N*r*p above the limit of " + std::to_string(kMaxScryptWork));
}
std::unexpected<Error> derivationWorkOverLimit() {
  return fail("pbes: key derivation work above the limit of " + std::to_string(kMaxDerivationWork) + " units");
}

// ---- structures ----

struct AlgorithmIdentifier {
  std::string oid;
  std::optional<der::Element> parameters;  // present whatever its type
};

// SEQUENCE { OBJECT IDENTIFIER, parameters ANY OPTIONAL }; later elements are
// ignored.
der::Parsed<AlgorithmIdentifier> readAlgorithmIdentifier(der::Reader& in) {
  auto seq = in.read(der::kSequence);
  if (!seq) return std::unexpected(seq.error());
  auto oid = seq->readOid();
  if (!oid) return std::unexpected(oid.error());
  AlgorithmIdentifier a{std::move(*oid), std::nullopt};
  if (!seq->empty()) {
    auto p = seq->readElement();
    if (!p) return std::unexpected(p.error());
    a.parameters = *p;
  }
  return a;
}

struct EncryptedPrivateKeyInfo {
  AlgorithmIdentifier encryptionAlgorithm;
  der::Bytes encryptedData;
};

der::Parsed<EncryptedPrivateKeyInfo> readEncryptedPrivateKeyInfo(der::Bytes input) {
  der::Reader outer(input);
  auto body = outer.read(der::kSequence);
  if (!body) return std::unexpected(body.error());
  auto alg = readAlgorithmIdentifier(*body);
  if (!alg) return std::unexpected(alg.error());
  auto data = body->readOctetString();
  if (!data) return std::unexpected(data.error());
  return EncryptedPrivateKeyInfo{std::move(*alg), *data};
}

// The parameters element as a reader over the SEQUENCE it must be.
der::Parsed<der::Reader> parametersSequence(const std::optional<der::Element>& parameters) {
  der::Reader r(parameters ? parameters->encoding : der::Bytes());
  return r.read(der::kSequence);
}

// ---- PBES2 tables ----

enum class Mode { cbc, gcm, ecb };

struct CipherChoice {
  BlockCipher cipher;
  Mode mode;
};

std::optional<CipherChoice> lookupCipher(const AlgorithmIdentifier& scheme) {
  // The plain SM4 identifier names no mode: parameters (an IV) mean CBC.
  if (scheme.oid == "1.2.156.10197.1.104") {
    return CipherChoice{BlockCipher::sm4, scheme.parameters ? Mode::cbc : Mode::ecb};
  }
  struct Row {
    std::string_view oid;
    CipherChoice choice;
  };
  static constexpr Row kRows[] = {
      {"2.16.840.1.101.3.4.1.2", {BlockCipher::aes128, Mode::cbc}},
      {"2.16.840.1.101.3.4.1.22", {BlockCipher::aes192, Mode::cbc}},
      {"2.16.840.1.101.3.4.1.42", {BlockCipher::aes256, Mode::cbc}},
      {"2.16.840.1.101.3.4.1.6", {BlockCipher::aes128, Mode::gcm}},
      {"2.16.840.1.101.3.4.1.26", {BlockCipher::aes192, Mode::gcm}},
      {"2.16.840.1.101.3.4.1.46", {BlockCipher::aes256, Mode::gcm}},
      {"1.3.14.3.2.7", {BlockCipher::des, Mode::cbc}},
      {"1.2.840.113549.3.7", {BlockCipher::desEde3, Mode::cbc}},
      {"1.2.156.10197.1.104.2", {BlockCipher::sm4, Mode::cbc}},
      {"1.2.156.10197.1.104.8", {BlockCipher::sm4, Mode::gcm}},
      {"1.2.156.10197.1.104.1", {BlockCipher::sm4, Mode::ecb}},
  };
  for (const auto& row : kRows) {
    if (row.oid == scheme.oid) return row.choice;
  }
  return std::nullopt;
}

enum class Kdf { pbkdf2, pbkdf2Sm, scrypt };

std::optional<Kdf> lookupKdf(std::string_view oid) {
  if (oid == "1.2.840.113549.1.5.12") return Kdf::pbkdf2;
  if (oid == "1.2.156.10197.6.4.1.5.1") return Kdf::pbkdf2Sm;
  if (oid == "1.3.6.1.4.1.11591.4.11") return Kdf::scrypt;
  return std::nullopt;
}

std::optional<HashAlgorithm> lookupPrf(std::string_view oid) {
  struct Row {
    std::string_view oid;
    HashAlgorithm hash;
  };
  static constexpr Row kRows[] = {
      {"1.2.840.113549.2.7", HashAlgorithm::sha1},          {"1.2.840.113549.2.8", HashAlgorithm::sha224},
      {"1.2.840.113549.2.9", HashAlgorithm::sha256},        {"1.2.840.113549.2.10", HashAlgorithm::sha384},
      {"1.2.840.113549.2.11", HashAlgorithm::sha512},       {"1.2.840.113549.2.12", HashAlgorithm::sha512_224},
      {"1.2.840.113549.2.13", HashAlgorithm::sha512_256},   {"1.2.156.10197.1.401.2", HashAlgorithm::sm3},
  };
  for (const auto& row : kRows) {
    if (row.oid == oid) return row.hash;
  }
  return std::nullopt;
}

// ---- key derivation ----

struct Pbkdf2Params {
  der::Bytes salt;
  int64_t iterations = 0;
  std::optional<std::string> prf;  // absent: the identifier's default
};

// SEQUENCE { salt OCTET STRING, iterationCount INTEGER, keyLength INTEGER
// OPTIONAL (ignored), prf AlgorithmIdentifier OPTIONAL }
der::Parsed<Pbkdf2Params> readPbkdf2Params(const std::optional<der::Element>& parameters) {
  auto seq = parametersSequence(parameters);
  if (!seq) return std::unexpected(seq.error());
  Pbkdf2Params p;
  auto salt = seq->readOctetString();
  if (!salt) return std::unexpected(salt.error());
  p.salt = *salt;
  auto iterations = seq->readInt64();
  if (!iterations) return std::unexpected(iterations.error());
  p.iterations = *iterations;
  if (seq->peek(der::kInteger)) {
    auto keyLength = seq->readInt64();
    if (!keyLength) return std::unexpected(keyLength.error());
  }
  if (seq->peek(der::kSequence)) {
    auto prf = readAlgorithmIdentifier(*seq);
    if (!prf) return std::unexpected(prf.error());
    p.prf = std::move(prf->oid);
  }
  return p;
}

struct ScryptParams {
  der::Bytes salt;
  int64_t n = 0;
  int64_t r = 0;
  int64_t p = 0;
};

// SEQUENCE { salt OCTET STRING, costParameter INTEGER, blockSize INTEGER,
// parallelizationParameter INTEGER, keyLength INTEGER OPTIONAL (ignored) }
der::Parsed<ScryptParams> readScryptParams(const std::optional<der::Element>& parameters) {
  auto seq = parametersSequence(parameters);
  if (!seq) return std::unexpected(seq.error());
  ScryptParams s;
  auto salt = seq->readOctetString();
  if (!salt) return std::unexpected(salt.error());
  s.salt = *salt;
  for (int64_t* field : {&s.n, &s.r, &s.p}) {
    auto v = seq->readInt64();
    if (!v) return std::unexpected(v.error());
    *field = *v;
  }
  if (seq->peek(der::kInteger)) {
    auto keyLength = seq->readInt64();
    if (!keyLength) return std::unexpected(keyLength.error());
  }
  return s;
}

Result<SecureBytes> derivePbkdf2(Kdf kdf, const Pbkdf2Params& params, std::span<const uint8_t> password,
                                 size_t keyLength) {
  HashAlgorithm prf = kdf == Kdf::pbkdf2Sm ? HashAlgorithm::sm3 : HashAlgorithm::sha1;
  if (params.prf) {
    auto found = lookupPrf(*params.prf);
    if (!found) return failWith(kUnknownPrf);
    prf = *found;
  }
  if (params.iterations > kMaxIterations) return iterationsOverLimit(kMaxIterations);
  // A count below 1 means one iteration.
  const uint64_t iterations = params.iterations < 1 ? 1 : static_cast<uint64_t>(params.iterations);
  if (pbkdf2Work(prf, iterations, params.salt.size(), keyLength) > kMaxDerivationWork) {
    return derivationWorkOverLimit();
  }
  auto key = pbkdf2(prf, password, params.salt, iterations, keyLength);
  if (!key) return failWith(kDerivationFailed);
  return std::move(*key);
}

Result<SecureBytes> deriveScrypt(const ScryptParams& params, std::span<const uint8_t> password, size_t keyLength) {
  const int64_t n = params.n;
  const int64_t r = params.r;
  const int64_t p = params.p;
  if (n <= 1 || (n & (n - 1)) != 0) return failWith(kScryptBadN);
  // The size checks, in this order, on M = 2^63 - 1; the r·p product is taken
  // modulo 2^64 as unsigned, so negative values fail it as too large.
  constexpr int64_t kM = INT64_MAX;
  if (static_cast<uint64_t>(r) * static_cast<uint64_t>(p) >= (uint64_t{1} << 30)) return failWith(kScryptTooLarge);
  if (r < 1 || p < 1) return failWith(kScryptZeroRp);
  if (r > kM / 128 / p || r > kM / 256 || n > kM / 128 / r) return failWith(kScryptTooLarge);
  // Our own bounds. r·p < 2^30 here.
  const uint64_t un = static_cast<uint64_t>(n);
  const uint64_t ur = static_cast<uint64_t>(r);
  const uint64_t up = static_cast<uint64_t>(p);
  if (scryptMemory(un, ur, up) > kMaxScryptMemory) return scryptMemoryOverLimit();
  if (ur * up > kMaxScryptWork || un > kMaxScryptWork / (ur * up)) return scryptWorkOverLimit();
  if (scryptWork(un, ur, up, params.salt.size(), keyLength) > kMaxDerivationWork) return derivationWorkOverLimit();
  auto key = scrypt(password, params.salt, un, ur, up, keyLength);
  if (!key) return failWith(kDerivationFailed);
  return std::move(*key);
}

// ---- decryption ----

std::unexpected<Error> cipherFailure(CipherFault fault) {
  return failWith(fault == CipherFault::unavailable ? kLegacyMissing : kDecryptionError);
}

// CBC with the IV held in the parameters as one OCTET STRING, then PKCS#7.
Result<SecureBytes> decryptCbc(BlockCipher cipher, const std::optional<der::Element>& parameters,
                               std::span<const uint8_t> key, der::Bytes data) {
  der::Reader r(parameters ? parameters->encoding : der::Bytes());
  auto iv = r.readOctetString();
  if (!iv) return failWith(kDecryptionError);
  auto plain = cbcDecrypt(cipher, key, *iv, data);
  if (!plain) return cipherFailure(plain.error());
  auto length = pkcs7UnpaddedLength(*plain, blockSize(cipher));
  if (!length) return failWith(kDecryptionError);
  plain->resize(*length);
  return std::move(*plain);
}

// GCMParameters { nonce OCTET STRING, icvLen INTEGER DEFAULT 12 }; only a
// 16-byte ICV is taken. The data is the ciphertext followed by the tag.
Result<SecureBytes> decryptGcm(BlockCipher cipher, const std::optional<der::Element>& parameters,
                               std::span<const uint8_t> key, der::Bytes data) {
  auto seq = parametersSequence(parameters);
  if (!seq) return failWith(kDecryptionError);
  auto nonce = seq->readOctetString();
  if (!nonce) return failWith(kDecryptionError);
  int64_t icvLength = 12;
  if (seq->peek(der::kInteger)) {
    auto v = seq->readInt64();
    if (!v) return failWith(kDecryptionError);
    icvLength = *v;
  }
  if (icvLength != static_cast<int64_t>(kGcmTagLength) || nonce->empty() || data.size() < kGcmTagLength) {
    return failWith(kDecryptionError);
  }
  const size_t textLength = data.size() - kGcmTagLength;
  auto plain = gcmDecrypt(cipher, key, *nonce, data.first(textLength), data.subspan(textLength));
  if (!plain) return cipherFailure(plain.error());
  return std::move(*plain);
}

// ECB without parameters; padding is removed only when it is valid.
Result<SecureBytes> decryptEcb(BlockCipher cipher, std::span<const uint8_t> key, der::Bytes data) {
  auto plain = ecbDecrypt(cipher, key, data);
  if (!plain) return cipherFailure(plain.error());
  if (auto length = pkcs7UnpaddedLength(*plain, blockSize(cipher))) plain->resize(*length);
  return std::move(*plain);
}

Result<SecureBytes> decryptPbes2(const AlgorithmIdentifier& algorithm, der::Bytes data,
                                 std::span<const uint8_t> password) {
  auto seq = parametersSequence(algorithm.parameters);
  if (!seq) return failWith(kBadPbes2Params);
  auto kdfAlg = readAlgorithmIdentifier(*seq);
  if (!kdfAlg) return failWith(kBadPbes2Params);
  auto scheme = readAlgorithmIdentifier(*seq);
  if (!scheme) return failWith(kBadPbes2Params);

  auto cipher = lookupCipher(*scheme);
  if (!cipher) return unsupportedCipher(scheme->oid);
  auto kdf = lookupKdf(kdfAlg->oid);
  if (!kdf) return unsupportedKdf(kdfAlg->oid);
  const size_t keyBytes = keyLength(cipher->cipher);

  Result<SecureBytes> key;
  if (*kdf == Kdf::scrypt) {
    auto params = readScryptParams(kdfAlg->parameters);
    if (!params) return failWith(kBadKdfParams);
    key = deriveScrypt(*params, password, keyBytes);
  } else {
    auto params = readPbkdf2Params(kdfAlg->parameters);
    if (!params) return failWith(kBadKdfParams);
    key = derivePbkdf2(*kdf, *params, password, keyBytes);
  }
  if (!key) return std::unexpected(key.error());

  switch (cipher->mode) {
    case Mode::cbc: return decryptCbc(cipher->cipher, scheme->parameters, *key, data);
    case Mode::gcm: return decryptGcm(cipher->cipher, scheme->parameters, *key, data);
    case Mode::ecb: return decryptEcb(cipher->cipher, *key, data);
  }
  return failWith(kDecryptionError);
}

// ---- PBES1 ----

struct Pbes1Scheme {
  std::string_view oid;
  HashAlgorithm hash;
  BlockCipher cipher;
};

constexpr Pbes1Scheme kPbes1Schemes[] = {
    {"1.2.840.113549.1.5.1", HashAlgorithm::md2, BlockCipher::des},
    {"1.2.840.113549.1.5.4", HashAlgorithm::md2, BlockCipher::rc2_64},
    {"1.2.840.113549.1.5.3", HashAlgorithm::md5, BlockCipher::des},
    {"1.2.840.113549.1.5.6", HashAlgorithm::md5, BlockCipher::rc2_64},
    {"1.2.840.113549.1.5.10", HashAlgorithm::sha1, BlockCipher::des},
    {"1.2.840.113549.1.5.11", HashAlgorithm::sha1, BlockCipher::rc2_64},
};

// PBEParameter { salt OCTET STRING, iterationCount INTEGER }; key and IV are
// the first 16 bytes of the iterated hash of password and salt.
Result<SecureBytes> decryptPbes1(const Pbes1Scheme& scheme, const AlgorithmIdentifier& algorithm, der::Bytes data,
                                 std::span<const uint8_t> password) {
  auto seq = parametersSequence(algorithm.parameters);
  if (!seq) return fail(der::asn1Message(seq.error()));
  auto salt = seq->readOctetString();
  if (!salt) return fail(der::asn1Message(salt.error()));
  auto iterations = seq->readInt64();
  if (!iterations) return fail(der::asn1Message(iterations.error()));
  const int64_t limit = scheme.hash == HashAlgorithm::md2 ? kMaxMd2Iterations : kMaxIterations;
  if (*iterations > limit) return iterationsOverLimit(limit);

  const uint64_t count = *iterations < 1 ? 1 : static_cast<uint64_t>(*iterations);
  if (pbes1Work(scheme.hash, count, password.size(), salt->size()) > kMaxDerivationWork) {
    return derivationWorkOverLimit();
  }
  auto t = pbkdf1(scheme.hash, password, *salt, count, 16);
  if (!t) return failWith(kDerivationFailed);
  const std::span<const uint8_t> key(t->data(), 8);
  const std::span<const uint8_t> iv(t->data() + 8, 8);

  auto plain = cbcDecrypt(scheme.cipher, key, iv, data);
  if (!plain) return cipherFailure(plain.error());
  auto length = pkcs7UnpaddedLength(*plain, 8);
  if (!length) return failWith(kDecryptionError);
  plain->resize(*length);
  return std::move(*plain);
}

}  // namespace

Result<SecureBytes> decryptPrivateKeyInfo(std::span<const uint8_t> input, std::span<const uint8_t> password) {
  auto info = readEncryptedPrivateKeyInfo(input);
  if (!info) return failWith(firstPemBlock(input) ? kPemInput : kNotEncryptedKey);

  const AlgorithmIdentifier& algorithm = info->encryptionAlgorithm;
  if (algorithm.oid == "1.2.840.113549.1.5.13" || algorithm.oid == "1.2.156.10197.6.4.1.5.2") {
    return decryptPbes2(algorithm, info->encryptedData, password);
  }
  for (const auto& scheme : kPbes1Schemes) {
    if (scheme.oid == algorithm.oid) return decryptPbes1(scheme, algorithm, info->encryptedData, password);
  }
  return failWith(kUnknownScheme);
}
