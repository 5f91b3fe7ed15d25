// SM2 over the curve arithmetic (GB/T 32918): the signer's Z value, signing
// and signature verification, the SM3 key derivation function, encryption
// and decryption; SM3 over data given piece by piece.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "crypto/bigint.h"
#include "crypto/curves.h"
#include "base/secure_bytes.h"

// The distinguishing identifier signers use unless both sides agreed on
// another: 16 ASCII bytes.
inline constexpr std::string_view kDefaultSm2Id = "1234567812345678";

// The longest identifier: its length in bits is written in 16 bits (ENTL).
inline constexpr size_t kMaxSm2IdBytes = 8191;

// Z_A = SM3(ENTL || ID || a || b || xG || yG || xA || yA) for an SM2 key, each
// field 32 bytes and ENTL the identifier's length in bits as two bytes
// big-endian; nullopt when the identifier is longer than kMaxSm2IdBytes or the
// key is not a point of the SM2 curve.
std::optional<std::array<uint8_t, 32>> sm2Za(const ECPublicKey& key, Bytes id);

// SM3 over data given piece by piece (a stream of any length); the state is
// wiped when freed (it may have hashed a shared secret or a message).
class Sm3Hasher {
 public:
  Sm3Hasher();
  ~Sm3Hasher();
  Sm3Hasher(const Sm3Hasher&) = delete;
  Sm3Hasher& operator=(const Sm3Hasher&) = delete;
  Sm3Hasher(Sm3Hasher&&) noexcept;
  Sm3Hasher& operator=(Sm3Hasher&&) noexcept;

  Sm3Hasher& add(Bytes data);
  // The hash of everything added since the start; the hasher starts again.
  std::array<uint8_t, 32> finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// e, the 32 bytes an SM2 signature signs: SM3(Z_A || M) as GB/T 32918.2 has
// it, or whatever 32 bytes a caller chose (SM3(M) alone, a digest made
// elsewhere).
using Sm2Digest = std::array<uint8_t, 32>;

// The data read as one big-endian number, reduced modulo n, given piece by
// piece: the e of a signer that signs its message as it is, without hashing
// it (for 32 bytes, the digest itself).
class Sm2NumberModOrder {
 public:
  Sm2NumberModOrder();
  ~Sm2NumberModOrder();
  Sm2NumberModOrder(const Sm2NumberModOrder&) = delete;
  Sm2NumberModOrder& operator=(const Sm2NumberModOrder&) = delete;

  void add(Bytes piece);
  // The number so far, modulo n, as 32 bytes.
  std::array<uint8_t, 32> value() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// r and s of an SM2 signature.
struct Sm2Signature {
  BigInt r;
  BigInt s;
};

// The SM2 signature of e by `key` (GB/T 32918.2, 6.1): k from the system's
// generator (crypto/random.h) in [1, n-1], (x1, y1) = k·G in constant time
// as OpenSSL multiplies secret scalars, r = (e + x1) mod n, s = (1 + d)^-1 ·
// (k - r·d) mod n, a new k while r = 0, r + k = n or s = 0. nullopt for a key
// of another curve, and for d = n-1, which cannot sign (1 + d has no inverse:
// SM2 signing keys are in [1, n-2]).
std::optional<Sm2Signature> sm2SignDigest(const ECPrivateKey& key, const Sm2Digest& e);

// sm2SignDigest with the k given (1 <= k <= n-1), for known-answer tests;
// nullopt where sm2SignDigest gives it, for a k outside [1, n-1], and for a k
// that gives r = 0, r + k = n or s = 0.
std::optional<Sm2Signature> sm2SignDigestWith(const ECPrivateKey& key, const Sm2Digest& e, const BigInt& k);

// True when (r, s) is an SM2 signature of e by `key` (GB/T 32918.2, 7.1):
// r and s in [1, n-1], t = (r + s) mod n not 0, (x1, y1) = s·G + t·P not
// infinity, and (e + x1) mod n = r. False for a key that is not a point of
// the SM2 curve.
bool sm2VerifyDigest(const ECPublicKey& key, const Sm2Digest& e, const BigInt& r, const BigInt& s);

// True when `signature`, the DER SEQUENCE { r INTEGER, s INTEGER } read whole,
// is an SM2 signature of `message` by `key` under identifier `id`
// (e = SM3(Z_A || M)). Everything else is false: a key off the SM2 curve, an
// identifier sm2Za refuses, a malformed signature value, r or s outside
// [1, n-1], a signature that does not verify.
bool sm2Verify(const ECPublicKey& key, Bytes id, Bytes message, Bytes signature);

// The longest output sm3Kdf gives: 2^32 - 1 blocks of 32 bytes (its counter
// has 32 bits).
inline constexpr uint64_t kMaxSm3KdfBytes = 0xffffffffULL * 32;

// The key derivation function of SM2 with SM3: the first `length` bytes of
// SM3(z || 00000001) || SM3(z || 00000002) || ..., the counter 32 bits
// big-endian. Throws std::length_error for a length above kMaxSm3KdfBytes
// (callers bound it far lower).
SecureBytes sm3Kdf(Bytes z, size_t length);

// The longest message sm2Decrypt takes: it opens keys, a few kilobytes at most.
inline constexpr size_t kMaxSm2PlaintextBytes = 64 * 1024;

// An SM2 ciphertext C1 || C3 || C2 in parts, as SM2Cipher carries it: C1 =
// (x1, y1), the hash C3 and the masked message C2. The views belong to the
// caller.
struct SM2Ciphertext {
  BigInt x1;
  BigInt y1;
  Bytes c3;
  Bytes c2;
};

// Why sm2Decrypt refused a ciphertext.
enum class SM2DecryptFault {
  wrongKey,         // the key is not an SM2 key
  wrongLength,      // C3 is not 32 bytes, or C2 is empty
  tooLong,          // C2 is longer than kMaxSm2PlaintextBytes
  pointNotOnCurve,  // C1 is not a point of the SM2 curve
  zeroMask,         // the mask t = KDF(x2 || y2, len(C2)) is all zero
  hashMismatch,     // C3 differs from SM3(x2 || M || y2): a wrong key or a damaged ciphertext
};

// SM2 decryption with SM3: (x2, y2) = d·C1, M = C2 xor KDF(x2 || y2, len(C2)),
// accepted only when SM3(x2 || M || y2) equals C3. The message, or the first
// fault met, in the order the faults are listed.
std::expected<SecureBytes, SM2DecryptFault> sm2Decrypt(const ECPrivateKey& key, const SM2Ciphertext& ciphertext);

// ---- signing a message ----

// The SM2 signature of `message` by `key` under identifier `id`: e =
// SM3(Z_A || M) signed by sm2SignDigest, as the DER SEQUENCE { r INTEGER,
// s INTEGER } that sm2Verify takes. nullopt where sm2Za or sm2SignDigest
// give it (a key off the SM2 curve, d = n-1, an identifier longer than
// kMaxSm2IdBytes).
std::optional<std::vector<uint8_t>> sm2Sign(const ECPrivateKey& key, Bytes id, Bytes message);

// d·C1 as x2 || y2 (32 bytes each), the secret every layout of a ciphertext
// shares: nullopt for a key of another curve or a C1 that is not a point of
// the SM2 curve (the curve's cofactor is 1, so d·C1 is then finite).
std::optional<SecureBytes> sm2SharedSecret(const ECPrivateKey& key, const ECPublicKey& c1);

// The message of C2 under the secret x2 || y2 and its mask t = sm3Kdf(x2 ||
// y2, len(C2)) (given, so that readings of one C1 with C2 of one length share
// it): M = C2 xor t, released only when SM3(x2 || M || y2) equals C3. The
// faults wrongLength (C3 not 32 bytes, C2 empty, a mask of another length),
// zeroMask and hashMismatch, in that order; M exists only in a wiping buffer
// and is wiped when refused.
std::expected<SecureBytes, SM2DecryptFault> sm2Unmask(Bytes x2y2, Bytes mask, Bytes c3, Bytes c2);

// An SM2 ciphertext as encryption makes it: C1 = k·G, C3 and C2.
struct Sm2Sealed {
  ECPublicKey c1;
  std::array<uint8_t, 32> c3{};
  std::vector<uint8_t> c2;
};

// SM2 encryption with SM3 (GB/T 32918.4, 6.1) of `message` (1 byte or more)
// for `key`: k from the system's generator, C1 = k·G, (x2, y2) = k·P, t =
// KDF(x2 || y2, len(M)) (a new k while t is all zero), C2 = M xor t, C3 =
// SM3(x2 || M || y2). nullopt for an empty message or a key that is not a
// point of the SM2 curve.
std::optional<Sm2Sealed> sm2Encrypt(const ECPublicKey& key, Bytes message);

// The fields of Z_A for the SM2 curve, each 32 bytes: a, b, xG, yG.
struct Sm2CurveFields {
  std::array<uint8_t, 32> a{}, b{}, xG{}, yG{};
};
Sm2CurveFields sm2CurveFields();
