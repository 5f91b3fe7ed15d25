/*
 * Decrypts password-protected data under PBES2, PBES1 or the PKCS#12 schemes, in two steps.
 * preparePbe picks the family by OID, reads the DER parameters and returns a PreparedPbe, refusing
 * counts, memory or work above the limits before any key derivation runs. pbeDecrypt then derives
 * the key from it and decrypts; it checks no limits itself, so it should be given only what
 * preparePbe returned. PBES2 takes any IV or nonce from the cipher's parameters, while the other
 * two families derive the IV from the password, except for RC4, which has none.
 */
#include "keys/pbe.h"

#include <utility>

#include "crypto/pbkdf.h"
#include "crypto/pkcs12_kdf.h"
#include "crypto/scrypt.h"
#include "der/oids.h"
#include "keys/kdf_limits.h"

namespace {

// ---- messages ----

constexpr std::string_view kBadKdfParams = "pbes: invalid KDF parameters";
constexpr std::string_view kUnknownPrf = "pbes/pbkdf2: unsupported hash function";
constexpr std::string_view kScryptBadN = "scrypt: N must be > 1 and a power of 2";
constexpr std::string_view kScryptTooLarge = "scrypt: parameters are too large";
constexpr std::string_view kScryptZeroRp = "scrypt: r and p must be at least 1";
constexpr std::string_view kDecryptionError = "pbes: decryption error, please verify the password and try again";
constexpr std::string_view kLegacyMissing =
    "pbes: DES and RC2 need OpenSSL's legacy provider, which could not be loaded";
constexpr std::string_view kRc4LegacyMissing = "pbes: RC4 needs OpenSSL's legacy provider, which could not be loaded";

std::unexpected<Error> failWith(std::string_view m, ErrorKind kind = ErrorKind::malformed) {
  return fail(std::string(m), kind);
}

std::unexpected<Error> scryptMemoryOverLimit() {
  return fail("pbes: scrypt memory 128*r*(N+p+2) above the limit of " + std::to_string(kMaxScryptMemory) + " bytes",
              ErrorKind::limitExceeded);
}
std::unexpected<Error> scryptWorkOverLimit() {
  return fail("pbes: scrypt work N*r*p above the limit of " + std::to_string(kMaxScryptWork), ErrorKind::limitExceeded);
}
// One message for a wrong password, bad padding, a failed tag and bad cipher parameters, which
// often cannot be told apart.
std::unexpected<Error> decryptionError() { return failWith(kDecryptionError, ErrorKind::decryptionFailed); }

// A derivation the decryptor asked for: every request it makes is one the
// function offers, so an empty result is a fault of the program.
SecureBytes derived(std::optional<SecureBytes> key, const char* function) {
  if (!key) throw InternalFailure{function};
  return std::move(*key);
}

// The parameters element as a reader over the SEQUENCE it must be.
der::Reader parametersSequence(der::Status& status, const std::optional<der::Element>& parameters) {
  // A failure here or in later reads is recorded in status, so callers read their fields first and
  // must test status.failed() before using the values.
  return der::parametersReader(parameters, status).enter(der::kSequence);
}

// The count a derivation runs: below 1 refused, or taken as one under the
// rules that say so.
Result<uint64_t> iterationCount(int64_t count, const PbeRules& rules) {
  // Tested before the cast: -1 as a uint64_t would be 2^64 - 1. With countBelowOneIsOne, 0 and -5
  // both run once. The upper limit is the caller's to check.
  if (count >= 1) return static_cast<uint64_t>(count);
  if (rules.countBelowOneIsOne) return uint64_t{1};
  return fail(iterationCountNotPositive(count));
}

// ---- PBES2 tables ----

using Mode = PbeScheme::Mode;
using Kdf = PbeScheme::Kdf;

struct CipherChoice {
  BlockCipher cipher;
  Mode mode;
};

std::optional<CipherChoice> lookupCipher(const der::AlgorithmIdentifier& scheme) {
  // The plain SM4 identifier names no mode: parameters (an IV) mean CBC.
  if (scheme.oid == oids::kSm4) {
    if (scheme.parameters) return CipherChoice{BlockCipher::sm4, Mode::cbc};
    return CipherChoice{BlockCipher::sm4, Mode::ecb};
  }
  struct Row {
    std::string_view oid;
    CipherChoice choice;
  };
  // A cipher added here must also have its key length known to keyLength and its mode handled in
  // decryptPbes2.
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

// pbkdf2Sm differs from pbkdf2 only in the hash used when the parameters name none: SM3 instead of
// SHA-1.
enum class Pbes2Kdf { pbkdf2, pbkdf2Sm, scrypt };

std::optional<Pbes2Kdf> lookupKdf(std::string_view algorithm) {
  if (algorithm == oids::kPbkdf2) return Pbes2Kdf::pbkdf2;
  if (algorithm == oids::kPbkdf2Sm) return Pbes2Kdf::pbkdf2Sm;
  if (algorithm == oids::kScrypt) return Pbes2Kdf::scrypt;
  return std::nullopt;
}

// scrypt-params: salt OCTET STRING, costParameter, blockSize and
// parallelizationParameter INTEGERs, keyLength INTEGER OPTIONAL (ignored).
// Like every parameter structure here, it is read as far as the fields go:
// what follows is not examined, since the key's decryption (padding, tag) is
// the check that counts.
struct ScryptParams {
  Bytes salt;
  // Signed, as the INTEGERs may be negative; checkScryptParams settles the ranges before
  // prepareScrypt casts them.
  int64_t n = 0;
  int64_t r = 0;
  int64_t p = 0;
};

ScryptParams readScryptParams(der::Reader& seq) {
  ScryptParams s;
  s.salt = seq.octetString();
  // The list follows the order of the fields in the DER: N, r, p.
  for (int64_t* field : {&s.n, &s.r, &s.p}) *field = seq.int64();
  if (seq.peek(der::kInteger)) seq.int64();
  return s;
}

// ---- preparing the derivation ----

Result<void> preparePbkdf2(Pbes2Kdf kdf, const Pbkdf2Params& params, const PbeRules& rules, PreparedPbe& out) {
  HashAlgorithm prf = kdf == Pbes2Kdf::pbkdf2Sm ? HashAlgorithm::sm3 : HashAlgorithm::sha1;
  if (params.prf) {
    auto found = hmacHash(*params.prf);
    if (!found) return failWith(kUnknownPrf, ErrorKind::unsupported);
    prf = *found;
  }
  auto iterations = iterationCount(params.iterations, rules);
  if (!iterations) return std::unexpected(iterations.error());
  if (params.iterations > kMaxIterations) return fail(iterationsOverLimit(kMaxIterations));
  const uint64_t work = pbkdf2Work(prf, *iterations, params.salt.size(), out.scheme.keyLength);
  if (work > kMaxDerivationWork) return fail(derivationWorkOverLimit());
  out.scheme.kdf = Kdf::pbkdf2;
  out.scheme.hash = prf;
  out.salt = params.salt;
  out.iterations = *iterations;
  out.work = work;
  return {};
}

// RFC 7914's own checks, in their order, then ours.
Result<void> checkScryptParams(const ScryptParams& params, size_t keyLength, uint64_t held) {
  const int64_t n = params.n, r = params.r, p = params.p;
  // n <= 1 is needed besides the bit test: 0 & -1 is 0, so 0 would pass that one. A power of two
  // has a single bit set: 16384 & 16383 is 0, while 6 & 5 is 4 and is refused.
  if (n <= 1 || (n & (n - 1)) != 0) return failWith(kScryptBadN);
  // On M = 2^63 - 1; the r·p product is taken modulo 2^64 as unsigned, so
  // negative values fail it as too large.
  constexpr int64_t kM = INT64_MAX;
  // With r = -1 and p = 1 the product is 2^64 - 1, hence too large; with r = 0 it is 0 and goes on
  // to the next test.
  if (static_cast<uint64_t>(r) * static_cast<uint64_t>(p) >= (uint64_t{1} << 30)) {
    return failWith(kScryptTooLarge, ErrorKind::limitExceeded);
  }
  if (r < 1 || p < 1) return failWith(kScryptZeroRp);
  // This also catches products that wrapped above: r = p = 2^32 gives 0 modulo 2^64, but kM / 128
  // / p is 2^24 - 1, below r. The divisions need r and p to be at least 1, which the line before
  // ensures.
  if (r > kM / 128 / p || r > kM / 256 || n > kM / 128 / r) return failWith(kScryptTooLarge, ErrorKind::limitExceeded);
  // Our own bounds. r·p < 2^30 here.
  const uint64_t un = static_cast<uint64_t>(n), ur = static_cast<uint64_t>(r), up = static_cast<uint64_t>(p);
  // For N = 16384, r = 8, p = 1 the formula in the message gives 128 * 8 * 16387 = 16780288 bytes.
  if (scryptMemory(un, ur, up) > kMaxScryptMemory) return scryptMemoryOverLimit();
  // The bytes already held count too, so a derivation within the limit on its own can still be
  // refused.
  if (!memoryFits(scryptMemory(un, ur, up), held)) return fail(derivationMemoryOverLimit(held));
  // Dividing avoids overflow in N*r*p, and r*p is at least 1 here. With a limit of 100 and r*p = 8
  // the quotient is 12: N = 8 passes with 64, N = 16 is refused with 128.
  if (ur * up > kMaxScryptWork || un > kMaxScryptWork / (ur * up)) return scryptWorkOverLimit();
  if (scryptWork(un, ur, up, params.salt.size(), keyLength) > kMaxDerivationWork) {
    return fail(derivationWorkOverLimit());
  }
  return {};
}

Result<void> prepareScrypt(const ScryptParams& params, const PbeRules& rules, PreparedPbe& out) {
  if (auto ok = checkScryptParams(params, out.scheme.keyLength, rules.heldBytes); !ok) return ok;
  out.scheme.kdf = Kdf::scrypt;
  out.salt = params.salt;
  // The casts lose nothing: checkScryptParams left n above 1, and r and p at least 1.
  out.n = static_cast<uint64_t>(params.n);
  out.r = static_cast<uint64_t>(params.r);
  out.p = static_cast<uint64_t>(params.p);
  out.work = scryptWork(out.n, out.r, out.p, params.salt.size(), out.scheme.keyLength);
  out.memory = scryptMemory(out.n, out.r, out.p);
  return {};
}

Result<void> prepareKdf(Pbes2Kdf kdf, const std::optional<der::Element>& parameters, const PbeRules& rules,
                        PreparedPbe& out) {
  der::Status status{std::string(kBadKdfParams)};
  der::Reader seq = parametersSequence(status, parameters);
  if (kdf == Pbes2Kdf::scrypt) {
    const ScryptParams params = readScryptParams(seq);
    if (status.failed()) return fail(status.message());
    return prepareScrypt(params, rules, out);
  }
  const Pbkdf2Params params = readPbkdf2Params(seq);
  if (status.failed()) return fail(status.message());
  return preparePbkdf2(kdf, params, rules, out);
}

// GCMParameters { nonce OCTET STRING, icvLen INTEGER DEFAULT 12 } with a
// non-empty nonce and a 16-byte ICV; or the nonce alone, as Botan writes it.
Result<void> checkGcmParameters(const std::optional<der::Element>& parameters, PreparedPbe& out) {
  if (parameters && parameters->tag == der::kOctetString) {
    if (parameters->content.empty()) return fail("pbes: GCM 的 nonce 为空");
    // When this flag is set, decryptPbes2 takes the nonce straight from the element's content.
    out.gcmNonceAlone = true;
    return {};
  }
  der::Status status;
  der::Reader seq = parametersSequence(status, parameters);
  const Bytes nonce = seq.octetString();
  const std::optional<int64_t> icvLength = seq.peek(der::kInteger) ? std::optional(seq.int64()) : std::nullopt;
  // Stricter than decryptGcm, which does not look at trailing fields: here anything after icvLen
  // is an error.
  seq.expectEnd();
  if (status.failed()) return fail("pbes: GCM 参数 (GCMParameters) 有误: " + status.message());
  if (nonce.empty()) return fail("pbes: GCM 的 nonce 为空");
  // An absent icvLen means 12 and is refused as well, as only 16-byte tags are taken; the message
  // then says that the 12 is the default.
  if (icvLength.value_or(12) != static_cast<int64_t>(kGcmTagLength)) {
    return fail("pbes: GCM 的认证标签长度为 " + std::to_string(icvLength.value_or(12)) + " 字节" +
                    (icvLength ? "" : " (GCMParameters 未写 icvLen，按默认值)") + "，只支持 16 字节",
                ErrorKind::unsupported);
  }
  return {};
}

Result<PreparedPbe> preparePbes2(const der::AlgorithmIdentifier& algorithm, std::string_view owner,
                                 const PbeRules& rules) {
  der::Status status{std::string(owner) + ": invalid PBES2 parameters"};
  der::Reader seq = parametersSequence(status, algorithm.parameters);
  const der::AlgorithmIdentifier kdfAlgorithm = der::readAlgorithmIdentifier(seq);
  const der::AlgorithmIdentifier scheme = der::readAlgorithmIdentifier(seq);
  if (status.failed()) return fail(status.message());

  // The cipher is looked up first, so when cipher and KDF are both unknown the error names the
  // cipher.
  auto cipher = lookupCipher(scheme);
  if (!cipher) return fail("pbes: unsupported cipher (OID: " + scheme.oid + ")", ErrorKind::unsupported);
  auto kdf = lookupKdf(kdfAlgorithm.oid);
  if (!kdf) return fail("pbes: unsupported KDF (OID: " + kdfAlgorithm.oid + ")", ErrorKind::unsupported);
  PreparedPbe out;
  out.scheme.family = PbeFamily::pbes2;
  out.scheme.mode = cipher->mode;
  out.scheme.cipher = cipher->cipher;
  // Has to precede prepareKdf, whose work estimates read keyLength.
  out.scheme.keyLength = keyLength(cipher->cipher);
  out.cipherParameters = scheme.parameters;
  // When the rules leave this out, a bad nonce or tag length shows up only in decryptGcm, as a
  // decryption error, and a bare nonce is not recognised.
  if (cipher->mode == Mode::gcm && rules.gcmParametersChecked) {
    if (auto ok = checkGcmParameters(scheme.parameters, out); !ok) return std::unexpected(ok.error());
  }
  if (auto ok = prepareKdf(*kdf, kdfAlgorithm.parameters, rules, out); !ok) return std::unexpected(ok.error());
  return out;
}

// ---- PBES1 and PKCS#12 ----

struct Pbes1Scheme {
  std::string_view oid;
  HashAlgorithm hash;
  BlockCipher cipher;
};

// Every cipher here must take an 8-byte key and an 8-byte IV: preparePbes1 and decryptPbes1 write
// these sizes in rather than ask the cipher.
constexpr Pbes1Scheme kPbes1Schemes[] = {
    {oids::kPbeMd2Des, HashAlgorithm::md2, BlockCipher::des},   {oids::kPbeMd2Rc2, HashAlgorithm::md2, BlockCipher::rc2_64},
    {oids::kPbeMd5Des, HashAlgorithm::md5, BlockCipher::des},   {oids::kPbeMd5Rc2, HashAlgorithm::md5, BlockCipher::rc2_64},
    {oids::kPbeSha1Des, HashAlgorithm::sha1, BlockCipher::des}, {oids::kPbeSha1Rc2, HashAlgorithm::sha1, BlockCipher::rc2_64},
};

// The PKCS#12 schemes: SHA-1 and the cipher; RC4 has no IV.
struct Pkcs12Scheme {
  std::string_view oid;
  Mode mode;
  BlockCipher cipher;  // CBC schemes
  // In bytes, so 5 for the 40-bit schemes.
  size_t keyLength;
};

// The aes128 in the RC4 rows only fills the field: preparePkcs12 asks no block size for them, and
// decryptPkcs12 returns before it uses the cipher.
constexpr Pkcs12Scheme kPkcs12Schemes[] = {
    {oids::kPbeSha1Rc4_128, Mode::rc4, BlockCipher::aes128, 16}, {oids::kPbeSha1Rc4_40, Mode::rc4, BlockCipher::aes128, 5},
    {oids::kPbeSha1DesEde3, Mode::cbc, BlockCipher::desEde3, 24}, {oids::kPbeSha1DesEde, Mode::cbc, BlockCipher::desEde, 16},
    {oids::kPbeSha1Rc2_128, Mode::cbc, BlockCipher::rc2_128, 16}, {oids::kPbeSha1Rc2_40, Mode::cbc, BlockCipher::rc2_40, 5},
};

// The parameters PBEParameter and pkcs-12PbeParams share: { salt OCTET
// STRING, iterations INTEGER }, the count positive and at most `limit`.
struct SaltAndCount {
  Bytes salt;
  uint64_t iterations = 0;
};

Result<SaltAndCount> readSaltAndCount(der::Status& status, const der::AlgorithmIdentifier& algorithm, int64_t limit,
                                      const PbeRules& rules) {
  // status belongs to the caller, who may have given it a message text of its own.
  der::Reader seq = parametersSequence(status, algorithm.parameters);
  SaltAndCount out;
  out.salt = seq.octetString();
  const int64_t iterations = seq.int64();
  if (status.failed()) return fail(status.message());
  auto count = iterationCount(iterations, rules);
  if (!count) return std::unexpected(count.error());
  // The raw signed count is enough for this test: a value below 1 that the rules turned into 1 is
  // under the limit as well.
  if (iterations > limit) return fail(iterationsOverLimit(limit));
  out.iterations = *count;
  return out;
}

// PBEParameter { salt OCTET STRING, iterationCount INTEGER }; key and IV are
// the first 16 bytes of the iterated hash of password and salt.
Result<PreparedPbe> preparePbes1(const Pbes1Scheme& scheme, const der::AlgorithmIdentifier& algorithm,
                                 size_t passwordLength, const PbeRules& rules) {
  der::Status status;
  // MD2 has a limit of its own; the bound on the work applies in addition.
  const int64_t limit = scheme.hash == HashAlgorithm::md2 ? kMaxMd2Iterations : kMaxIterations;
  auto params = readSaltAndCount(status, algorithm, limit, rules);
  if (!params) return std::unexpected(params.error());
  const Bytes salt = params->salt;
  PreparedPbe out;
  // The 8 is the key length; the IV's 8 bytes are set separately below.
  out.scheme = {PbeFamily::pbes1, Kdf::pbkdf1, scheme.hash, Mode::cbc, scheme.cipher, 8};
  out.salt = salt;
  out.iterations = params->iterations;
  out.ivLength = 8;
  out.work = pbes1Work(scheme.hash, out.iterations, passwordLength, salt.size());
  if (out.work > kMaxDerivationWork) return fail(derivationWorkOverLimit());
  return out;
}

// pkcs-12PbeParams { salt OCTET STRING, iterations INTEGER }; the key (ID 1)
// and the IV (ID 2) come from the PKCS#12 derivation with SHA-1.
Result<PreparedPbe> preparePkcs12(const Pkcs12Scheme& scheme, const der::AlgorithmIdentifier& algorithm,
                                  size_t passwordLength, std::string_view owner, const PbeRules& rules) {
  der::Status status{std::string(owner) + ": invalid PBE parameters"};
  auto params = readSaltAndCount(status, algorithm, kMaxIterations, rules);
  if (!params) return std::unexpected(params.error());
  const Bytes salt = params->salt;
  PreparedPbe out;
  out.scheme = {PbeFamily::pkcs12, Kdf::pkcs12, HashAlgorithm::sha1, scheme.mode, scheme.cipher, scheme.keyLength};
  out.salt = salt;
  out.iterations = params->iterations;
  // RC4 is a stream cipher without an IV here; decryptPkcs12 skips the second derivation for it.
  out.ivLength = scheme.mode == Mode::rc4 ? 0 : blockSize(scheme.cipher);
  const HashAlgorithm h = out.scheme.hash;
  const uint64_t keyWork = pkcs12KdfWork(h, out.iterations, passwordLength, salt.size(), out.scheme.keyLength);
  const uint64_t ivWork = pkcs12KdfWork(h, out.iterations, passwordLength, salt.size(), out.ivLength);
  // The sum is held at the top of the range: UINT64_MAX + 1 would wrap to 0 and slip under the
  // limit below.
  out.work = keyWork > UINT64_MAX - ivWork ? UINT64_MAX : keyWork + ivWork;
  if (out.work > kMaxDerivationWork) return fail(derivationWorkOverLimit());
  return out;
}

// ---- decryption ----

std::unexpected<Error> cipherFailure(CipherFault fault) {
  // Kept apart from a wrong password, because no other password would help when the provider could
  // not be loaded.
  if (fault == CipherFault::unavailable) return failWith(kLegacyMissing, ErrorKind::unsupported);
  return decryptionError();
}

// CBC, then PKCS#7 padding removed; a wrong key shows as bad padding.
Result<SecureBytes> decryptCbcUnpadded(BlockCipher cipher, Bytes key, Bytes iv, Bytes data) {
  auto plain = cbcDecryptUnpadded(cipher, key, iv, data);
  if (plain) return std::move(*plain);
  if (plain.error().kind == UnpadFault::Kind::unavailable) return cipherFailure(CipherFault::unavailable);
  return decryptionError();
}

// CBC with the IV held in the parameters as one OCTET STRING.
Result<SecureBytes> decryptCbc(BlockCipher cipher, const std::optional<der::Element>& parameters, Bytes key,
                               Bytes data) {
  der::Status status;
  const Bytes iv = der::parametersReader(parameters, status).octetString();
  // Bad parameters become a decryption error here, as the preparation only copies the CBC
  // parameters and does not read them.
  if (status.failed()) return decryptionError();
  return decryptCbcUnpadded(cipher, key, iv, data);
}

// GCMParameters { nonce OCTET STRING, icvLen INTEGER DEFAULT 12 }; only a
// 16-byte ICV is taken. The data is the ciphertext followed by the tag.
// GCM with the nonce given; the data is the ciphertext followed by the tag.
Result<SecureBytes> decryptGcmWithNonce(BlockCipher cipher, Bytes nonce, Bytes key, Bytes data) {
  // Keeps the subtraction below from wrapping. 48 bytes are split into 32 of ciphertext and 16 of
  // tag.
  if (data.size() < kGcmTagLength) return decryptionError();
  const size_t textLength = data.size() - kGcmTagLength;
  auto plain = gcmDecrypt(cipher, key, nonce, data.first(textLength), data.subspan(textLength));
  if (!plain) return cipherFailure(plain.error());
  return std::move(*plain);
}

Result<SecureBytes> decryptGcm(BlockCipher cipher, const std::optional<der::Element>& parameters, Bytes key,
                               Bytes data) {
  der::Status status;
  der::Reader seq = parametersSequence(status, parameters);
  const Bytes nonce = seq.octetString();
  const int64_t icvLength = seq.peek(der::kInteger) ? seq.int64() : 12;
  // Tested here although checkGcmParameters looks at the same fields, since the rules may have
  // left that check out.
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
  // With invalid padding the whole plaintext is returned and no error raised, so a wrong password
  // may give meaningless bytes; the caller has to judge the result by parsing it.
  if (auto length = pkcs7Unpad(*plain, blockSize(cipher))) plain->resize(*length);
  return std::move(*plain);
}

Result<SecureBytes> decryptPbes2(const PreparedPbe& s, Bytes data, Bytes password) {
  const PbeScheme& c = s.scheme;
  const SecureBytes key = c.kdf == Kdf::scrypt
                              ? derived(scrypt(password, s.salt, s.n, s.r, s.p, c.keyLength), "scrypt")
                              : derived(pbkdf2(c.hash, password, s.salt, s.iterations, c.keyLength), "pbkdf2");
  switch (c.mode) {
    case Mode::cbc: return decryptCbc(c.cipher, s.cipherParameters, key, data);
    case Mode::gcm:
      // cipherParameters is present here: checkGcmParameters sets the flag only after seeing the
      // element.
      if (s.gcmNonceAlone) return decryptGcmWithNonce(c.cipher, s.cipherParameters->content, key, data);
      return decryptGcm(c.cipher, s.cipherParameters, key, data);
    case Mode::ecb: return decryptEcb(c.cipher, key, data);
    // lookupCipher gives no PBES2 cipher this mode; it is listed to complete the switch.
    case Mode::rc4: break;
  }
  return decryptionError();
}

Result<SecureBytes> decryptPbes1(const PreparedPbe& s, Bytes data, Bytes password) {
  // 16 bytes cut in two: 0 to 7 are the DES or RC2 key, 8 to 15 the IV. t must outlive the views
  // into it.
  const SecureBytes t = derived(pbkdf1(s.scheme.hash, password, s.salt, s.iterations, 16), "pbkdf1");
  return decryptCbcUnpadded(s.scheme.cipher, Bytes(t.data(), 8), Bytes(t.data() + 8, 8), data);
}

Result<SecureBytes> decryptPkcs12(const PreparedPbe& s, Bytes data, Bytes password) {
  const PbeScheme& c = s.scheme;
  const SecureBytes key =
      derived(pkcs12Kdf(c.hash, Pkcs12KeyId::key, password, s.salt, s.iterations, c.keyLength), "pkcs12Kdf");
  if (c.mode == Mode::rc4) {
    // RC4 has neither padding nor tag, so a wrong password gives wrong bytes and no error.
    auto plain = rc4(key, data);
    if (plain) return std::move(*plain);
    if (plain.error() == CipherFault::unavailable) return failWith(kRc4LegacyMissing, ErrorKind::unsupported);
    return decryptionError();
  }
  // Same password, salt and count as for the key; the IV identifier and the length are what
  // differ.
  const SecureBytes iv =
      derived(pkcs12Kdf(c.hash, Pkcs12KeyId::iv, password, s.salt, s.iterations, s.ivLength), "pkcs12Kdf");
  return decryptCbcUnpadded(c.cipher, key, iv, data);
}

}  // namespace

// Answers from the OID alone, without reading parameters, and uses the same tables in the same
// order as preparePbe, so a scheme added to a table reaches both.
std::optional<PbeFamily> pbeFamily(std::string_view oid) {
  if (oid == oids::kPbes2 || oid == oids::kPbes2Sm) return PbeFamily::pbes2;
  for (const auto& scheme : kPbes1Schemes) {
    if (scheme.oid == oid) return PbeFamily::pbes1;
  }
  for (const auto& scheme : kPkcs12Schemes) {
    if (scheme.oid == oid) return PbeFamily::pkcs12;
  }
  return std::nullopt;
}

// nullopt leaves the choice of error to the caller; preparePbkdf2 reports it as an unsupported
// hash.
std::optional<HashAlgorithm> hmacHash(std::string_view oid) {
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
    if (row.oid == oid) return row.hash;
  }
  return std::nullopt;
}

Error iterationCountNotPositive(int64_t count) {
  return Error{"pbes: 迭代次数必须为正数 (" + std::to_string(count) + ")", ErrorKind::malformed};
}

// The optional fields are told apart by tag, so { salt, 2048, SEQUENCE } skips keyLength and reads
// the PRF, of which only the OID is kept. The caller must test the reader's status before using
// the result.
Pbkdf2Params readPbkdf2Params(der::Reader& seq) {
  Pbkdf2Params p;
  p.salt = seq.octetString();
  p.iterations = seq.int64();
  if (seq.peek(der::kInteger)) p.keyLength = seq.int64();
  if (seq.peek(der::kSequence)) p.prf = der::readAlgorithmIdentifier(seq).oid;
  return p;
}

// The password's length enters the work estimates of PBES1 and PKCS#12, each in the form
// pbeDecrypt will use: password.bytes for the first, password.pkcs12 for the second. The same
// password should therefore go to both calls. For PBES2 it is not consulted here.
Result<PreparedPbe> preparePbe(const der::AlgorithmIdentifier& algorithm, const PbePassword& password,
                               std::string_view owner, const PbeRules& rules) {
  if (algorithm.oid == oids::kPbes2 || algorithm.oid == oids::kPbes2Sm) return preparePbes2(algorithm, owner, rules);
  for (const auto& scheme : kPbes1Schemes) {
    if (scheme.oid == algorithm.oid) return preparePbes1(scheme, algorithm, password.bytes.size(), rules);
  }
  for (const auto& scheme : kPkcs12Schemes) {
    if (scheme.oid == algorithm.oid) return preparePkcs12(scheme, algorithm, password.pkcs12.size(), owner, rules);
  }
  return fail(std::string(owner) + ": unsupported encryption scheme (OID: " + algorithm.oid + ")",
              ErrorKind::unsupported);
}

Result<SecureBytes> pbeDecrypt(const PreparedPbe& scheme, Bytes data, const PbePassword& password) {
  switch (scheme.scheme.family) {
    case PbeFamily::pbes2: return decryptPbes2(scheme, data, password.bytes);
    case PbeFamily::pbes1: return decryptPbes1(scheme, data, password.bytes);
    case PbeFamily::pkcs12: return decryptPkcs12(scheme, data, password.pkcs12);
  }
  // Reached only with a family value outside the cases above.
  return decryptionError();
}
