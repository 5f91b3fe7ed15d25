#include "keys/kdf_limits.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using H = HashAlgorithm;
constexpr uint64_t kMiB = 1 << 20;

// Every ordinary file fits the bounds, and each way of asking for too much
// is caught by one of them.
TEST(KdfLimits, OrdinaryFilesFitAndCostlyOnesDoNot) {
  const struct {
    const char* name;
    uint64_t work;
    uint64_t memory;
    bool fits;
  } cases[] = {
      {"PBKDF2-HMAC-SHA-1, 10^7 iterations, 32-byte key", pbkdf2Work(H::sha1, 10'000'000, 512, 32), 0, true},
      {"PBKDF2-HMAC-SHA-256, 10^7 iterations", pbkdf2Work(H::sha256, 10'000'000, 512, 32), 0, true},
      {"PBKDF2-HMAC-SHA-512/224, 10^7 iterations, two blocks", pbkdf2Work(H::sha512_224, 10'000'000, 512, 32), 0,
       true},
      {"PBKDF2-HMAC-SM3, 10^7 iterations", pbkdf2Work(H::sm3, 10'000'000, 512, 32), 0, true},
      {"PBKDF2-HMAC-SHA-512/224, 10^7 iterations, a 60 MiB salt", pbkdf2Work(H::sha512_224, 10'000'000, 60 * kMiB, 32), 0,
       true},
      {"PBES1-MD2, 10^6 hashes", pbes1Work(H::md2, 1'000'000, 64, 512), 0, true},
      {"PBES1-SHA-1, 10^7 hashes, a 60 MiB salt", pbes1Work(H::sha1, 10'000'000, 64, 60 * kMiB), 0, true},
      {"scrypt N = 2^20, r = 8, p = 1", scryptWork(1 << 20, 8, 1, 32, 32), scryptMemory(1 << 20, 8, 1), true},
      {"scrypt N = 2^20, r = 8, p = 2", scryptWork(1 << 20, 8, 2, 32, 32), scryptMemory(1 << 20, 8, 2), true},
      {"scrypt N = 2^14, r = 8, p = 16", scryptWork(1 << 14, 8, 16, 512, 32), scryptMemory(1 << 14, 8, 16), true},
      // An ordinary PFX: 2048 iterations, an 8-byte salt, a 9-character
      // password (20 bytes as a BMPString), the 3DES key and the MAC key.
      {"PKCS#12 KDF, SHA-1, 2048 iterations, 3DES key", pkcs12KdfWork(H::sha1, 2048, 20, 8, 24), 0, true},
      {"PKCS#12 KDF, SHA-256, 2048 iterations, MAC key", pkcs12KdfWork(H::sha256, 2048, 20, 8, 32), 0, true},
      // Only the first hash of each output block takes the salt, so a large
      // salt adds one pass over it (and a copy when a second block follows).
      {"PKCS#12 KDF, SHA-1, 10^7 iterations, a 60 MiB salt, 3DES key",
       pkcs12KdfWork(H::sha1, 10'000'000, 20, 60 * kMiB, 24), 0, true},
      {"PKCS#12 KDF, SM3, 10^7 iterations, a 60 MiB salt and password, MAC key",
       pkcs12KdfWork(H::sm3, 10'000'000, 60 * kMiB, 60 * kMiB, 32), 0, true},

      {"PBKDF2-HMAC-SHA-512/224, 10^7 iterations, a 1 GiB salt", pbkdf2Work(H::sha512_224, 10'000'000, 1024 * kMiB, 32), 0,
       false},
      {"PBKDF2 with a key of 4,096 blocks", pbkdf2Work(H::sha1, 10'000, 16, 4096 * 20), 0, false},
      {"PBES1-MD2, 10^6 hashes, a 60 MiB salt", pbes1Work(H::md2, 1'000'000, 0, 60 * kMiB), 0, false},
      {"scrypt N = 2, r = 1, p = 2^23, a 1 MiB salt", scryptWork(2, 1, 1 << 23, kMiB, 32), scryptMemory(2, 1, 1 << 23),
       false},
      {"scrypt N = 2, r = 2^22, p = 2", scryptWork(2, 1 << 22, 2, 16, 32), scryptMemory(2, 1 << 22, 2), false},
      {"scrypt N = 2^21, r = 8, p = 1", scryptWork(1 << 21, 8, 1, 16, 32), scryptMemory(1 << 21, 8, 1), false},
      {"PKCS#12 KDF, SHA-1, 10^8 iterations", pkcs12KdfWork(H::sha1, 100'000'000, 20, 8, 24), 0, false},
      {"PKCS#12 KDF, SM3, 10^7 iterations, a key of 6 blocks", pkcs12KdfWork(H::sm3, 10'000'000, 20, 8, 6 * 32), 0,
       false},
      {"PKCS#12 KDF, one iteration, a 60 MiB salt, a key of 200 blocks",
       pkcs12KdfWork(H::sha1, 1, 20, 60 * kMiB, 200 * 20), 0, false},
      {"PKCS#12 KDF saturates", pkcs12KdfWork(H::sha512, UINT64_MAX, SIZE_MAX, SIZE_MAX, SIZE_MAX), 0, false},
      {"saturates instead of wrapping", scryptWork(uint64_t{1} << 62, uint64_t{1} << 40, 1, 16, 32),
       scryptMemory(uint64_t{1} << 62, uint64_t{1} << 40, 1), false},
  };
  for (const auto& c : cases) {
    const bool fits = c.work <= kMaxDerivationWork && c.memory <= kMaxScryptMemory;
    EXPECT_EQ(fits, c.fits) << c.name << ": work " << c.work << ", memory " << c.memory;
  }
}

// scrypt's memory with the bytes of input held: the largest input beside
// the largest scrypt fits once, not twice.
TEST(KdfLimits, MemoryCountsTheInputHeld) {
  const uint64_t n20 = scryptMemory(1 << 20, 8, 2);
  const struct {
    const char* name;
    uint64_t memory;
    uint64_t held;
    bool fits;
  } cases[] = {
      {"scrypt N = 2^20, r = 8, p = 2, with a 64 MiB file", n20, kMaxInputBytes, true},
      {"the same with the file held twice", n20, 2 * kMaxInputBytes, false},
      {"scrypt at its own bound with a 64 MiB file", kMaxScryptMemory, kMaxInputBytes, true},
      {"one byte more", kMaxScryptMemory, kMaxInputBytes + 1, false},
      {"no scrypt, any input", 0, kMaxDerivationMemory, true},
      {"saturates instead of wrapping", UINT64_MAX, 2, false},
  };
  for (const auto& c : cases) EXPECT_EQ(memoryFits(c.memory, c.held), c.fits) << c.name;
  EXPECT_LT(kMaxDerivationMemory, uint64_t{11} * (uint64_t{1} << 30) / 10);  // the README's 1.1 GiB
}

// One file's derivations counted together: a take that would pass the limit
// is refused and counts nothing, so a smaller one still fits.
TEST(DerivationBudget, CountsUpToTheLimitAndNoFurther) {
  DerivationBudget budget;
  EXPECT_TRUE(budget.take(kMaxDerivationWork - 10));
  EXPECT_FALSE(budget.take(11));
  EXPECT_FALSE(budget.take(UINT64_MAX));
  EXPECT_EQ(budget.spent(), kMaxDerivationWork - 10);
  EXPECT_TRUE(budget.take(10));
  EXPECT_FALSE(budget.take(1));
  EXPECT_TRUE(budget.take(0));
  EXPECT_EQ(budget.spent(), kMaxDerivationWork);
}

}  // namespace
