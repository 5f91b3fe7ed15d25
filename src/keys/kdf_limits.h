// Bounds on the work and memory that a password-encrypted key file may ask
// of its key derivation. A file chooses its own iteration count, salt and
// scrypt parameters, so every bound is checked after the scheme's own
// parameter checks and before any derivation starts: a hostile file is
// refused in microseconds, with one "pbes: ..." message naming the limit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/error.h"
#include "crypto/digests.h"
#include "os/files.h"

// Work is counted in units of about one nanosecond of one core of the machine
// the limits were measured on (x86-64, OpenSSL 3.0; bench/run shows the
// estimate beside the measured time). The estimate of a derivation sums what
// it hashes, mixes and touches:
//   PBKDF2:  ceil(keyLength / hLen) · (iterations · HMAC + blocks(salt + 4) · B)
//   PBES1:   blocks(password + salt) · B + iterations · H
//   PKCS#12: k · (blocks(v + I) · B + (iterations - 1) · H)
//            + (k > 1 ? I · COPY + (k - 1) · I · ADD : 0),  k = ceil(keyLength / u)
//   scrypt:  blocks(salt) · B + 4·r·p · HMAC        first PBKDF2 pass
//            + N·r·p · MIX                           the mixing
//            + memory · TOUCH                        its memory, scryptMemory()
//            + blocks(128·r·p) · B + HMAC            second PBKDF2 pass
// where blocks(n) = n / blockSize + 1, B is the cost of one block of the
// hash, HMAC of one HMAC over a short message, H of one hash of a short
// message (the costs of each hash are in kdf_limits.cpp), MIX of one 128-byte
// block mix of scrypt and TOUCH of one byte of memory that scrypt fills and
// reads back at random. For PKCS#12 (RFC 7292 B.2; u is the hash's length, v
// its block size) I is the salt and the password each repeated to whole
// blocks of v bytes: each of the k output blocks hashes I once behind v bytes
// of the diversifier, and its iterations after that first hash take only the
// u-byte result. I is copied out (COPY a byte: filling fresh memory, wiping it
// at the end) only when a second block follows, and changed between blocks
// by a big-number addition (ADD a byte). Every cost is rounded up from
// measurements on an idle machine, so the estimate is at or above the real
// time there (for scrypt by up to a half, which a busy machine's memory
// traffic takes up).
inline constexpr uint64_t kScryptMixCost = 400;
inline constexpr uint64_t kScryptTouchCost = 3;
// Measured with a 60 MiB salt and SHA-1, beside SHA-1 over the same bytes on
// the same (busy) machine and scaled down by that hash's ratio to its cost.
inline constexpr uint64_t kPkcs12CopyCost = 6;
inline constexpr uint64_t kPkcs12AddCost = 1;

#ifndef TAVRIK_FUZZ_KDF_BOUNDS
// PBKDF2 iteration count, and the hash count of PBES1 with MD5 or SHA-1.
inline constexpr int64_t kMaxIterations = 10'000'000;
// The hash count of PBES1 with MD2, some 50 times slower per hash.
inline constexpr int64_t kMaxMd2Iterations = 1'000'000;
// All the memory scrypt holds at once: the table (128·r·N), the p blocks
// (128·r·p) and the working space (256·r). One GiB of table, N = 2^20 with
// r = 8, plus a mebibyte for the rest.
inline constexpr uint64_t kMaxScryptMemory = (uint64_t{1} << 30) + (uint64_t{1} << 20);
// scrypt's mixing, N·r·p block mixes.
inline constexpr uint64_t kMaxScryptWork = uint64_t{1} << 24;
// The estimated work of the whole derivation, about 12 seconds: above the
// slowest ordinary file at the limits (PBKDF2 with HMAC-SHA-512/224,
// 10,000,000 iterations and a 32-byte key: two output blocks, 11.2 s
// estimated, 9.7 s measured) and scrypt at its mixing limit.
inline constexpr uint64_t kMaxDerivationWork = 12'000'000'000;
#else
// Fuzzing builds only: the same checks with bounds low enough that every input
// runs in milliseconds. Never set for the shipped tool.
inline constexpr int64_t kMaxIterations = 2'048;
inline constexpr int64_t kMaxMd2Iterations = 200;
inline constexpr uint64_t kMaxScryptMemory = uint64_t{1} << 20;
inline constexpr uint64_t kMaxScryptWork = uint64_t{1} << 10;
inline constexpr uint64_t kMaxDerivationWork = 5'000'000;
#endif

// All the memory a derivation may hold together with the input it is read
// from: scrypt's own bound and the largest input file (kMaxInputBytes),
// whose bytes a reader holds while it derives, in the buffer it read and in
// any copy of it (a second copy, a BER input's DER). A run of the tool inside
// it peaks below 1.1 GiB.
inline constexpr uint64_t kMaxDerivationMemory = kMaxScryptMemory + kMaxInputBytes;

// The estimates of the formula above, saturating at UINT64_MAX. `prf` and `h`
// are any algorithm their scheme allows.
uint64_t pbkdf2Work(HashAlgorithm prf, uint64_t iterations, size_t saltLength, size_t keyLength);
uint64_t pbes1Work(HashAlgorithm h, uint64_t iterations, size_t passwordLength, size_t saltLength);
// passwordLength is that of the password as the derivation takes it
// (pkcs12Password: two bytes per UTF-16 unit and two more, 0 when absent);
// 0 iterations count as 1.
uint64_t pkcs12KdfWork(HashAlgorithm h, uint64_t iterations, size_t passwordLength, size_t saltLength,
                       size_t keyLength);
uint64_t scryptWork(uint64_t n, uint64_t r, uint64_t p, size_t saltLength, size_t keyLength);

// scrypt's memory: 128·r·(N + p + 2) bytes, saturating.
uint64_t scryptMemory(uint64_t n, uint64_t r, uint64_t p);

// The limit messages, each of kind limitExceeded:
// "pbes: iteration count above the limit of <limit>";
Error iterationsOverLimit(int64_t limit);
// "pbes: key derivation work above the limit of <kMaxDerivationWork> units".
Error derivationWorkOverLimit();
// "pbes: scrypt 内存 128*r*(N+p+2) 加上内存中的输入 <held> 字节，超过上限
// <kMaxDerivationMemory> 字节" (only the newer commands hold copies enough).
Error derivationMemoryOverLimit(uint64_t held);

// Whether a derivation of `memory` bytes (scryptMemory; 0 for the other
// KDFs) may run while `held` bytes of input are in memory: their sum within
// kMaxDerivationMemory.
bool memoryFits(uint64_t memory, uint64_t held);

// The work of every derivation that one file asks for (a PKCS#12 file holds
// many: its MAC, each encrypted part, each encrypted key), counted together
// against kMaxDerivationWork.
class DerivationBudget {
 public:
  // Counts `work` in; false, and nothing counted, when the total would pass
  // kMaxDerivationWork.
  [[nodiscard]] bool take(uint64_t work);
  uint64_t spent() const { return spent_; }

 private:
  uint64_t spent_ = 0;
};

// ---- a budget beyond one file's ----

// Work granted to a file's derivations from a budget that many files share
// (scan's, over every file of a run), besides the file's own limits above. A
// reader asks it once it has counted the derivations it will run and before
// the first of them (an encrypted PKCS#8 key: its one derivation; a PKCS#12
// file: every derivation of DerivationBudget's count), and again for any it
// counts after others ran (a PKCS#12 file's keys sealed inside an encrypted
// part); a refusal refuses the file with derivationBudgetRefused.
class DerivationAllowance {
 public:
  virtual ~DerivationAllowance() = default;
  // Whether `work` more units may run; false counts nothing.
  [[nodiscard]] virtual bool allow(uint64_t work) = 0;
};

// "pbes: 密钥派生需要 <work> 单位，超出本次运行剩余的密钥派生预算" (limitExceeded).
Error derivationBudgetRefused(uint64_t work);
