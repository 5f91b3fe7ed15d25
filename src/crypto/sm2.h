// SM2 over the curve arithmetic (GB/T 32918): the signer's Z value, signing
// and signature verification, the SM3 key derivation function and
// decryption.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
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

// ---- signing (csr) ----

// An SM2 signature (GB/T 32918.2) of `message` by `key` under identifier
// `id`: e = SM3(Z_A || M), Z_A as sm2Za gives it; k drawn afresh from the
// private generator (randomPrivateScalar) and (x1, y1) = k·G by the
// constant-time multiplication; r = (e + x1) mod n, s = (1 + d)^-1 · (k -
// r·d) mod n, with the scalar's operations in constant time where OpenSSL
// offers them (the inverse), as OpenSSL's own SM2 signature computes them;
// as the DER SEQUENCE { r INTEGER, s INTEGER } that sm2Verify takes.
// nullopt for a key not on the SM2 curve, the scalar n - 1 (1 + d is then 0
// mod n: GB/T 32918 keys lie in [1, n - 2]) or an identifier longer than
// kMaxSm2IdBytes. Throws InternalFailure when the generator fails.
std::optional<std::vector<uint8_t>> sm2Sign(const ECPrivateKey& key, Bytes id, Bytes message);
