/*
 * Estimates what a password-based key derivation will cost from its parameters alone, without
 * running it. Each scheme's function counts hash calls and block operations and weighs them with
 * measured costs, giving work units that DerivationBudget can add up across derivations. The add
 * and mul helpers stop at the largest uint64_t, so huge parameters yield a huge estimate and not a
 * small wrapped one that would pass a limit.
 */
#include "keys/kdf_limits.h"

#include <cstdint>
#include <limits>
#include <string>

namespace {

constexpr uint64_t kSaturated = std::numeric_limits<uint64_t>::max();

uint64_t add(uint64_t a, uint64_t b) { return a > kSaturated - b ? kSaturated : a + b; }
// Dividing first finds the overflow without causing it: for a = 2^63 and b = 2 the quotient is
// 2^63 - 1, so the result saturates.
uint64_t mul(uint64_t a, uint64_t b) { return b != 0 && a > kSaturated / b ? kSaturated : a * b; }

// The measured costs of a hash, in work units (about nanoseconds), rounded up.
struct HashCost {
  uint64_t blockSize;  // bytes per compression
  uint64_t block;      // one compression of a long message
  uint64_t hmac;       // one HMAC over a short message (PBKDF2's iterations)
  uint64_t hash;       // one hash of a short message (PBES1's iterations)
};

HashCost costOf(HashAlgorithm h) {
  switch (h) {
    case HashAlgorithm::md2: return {16, 1'800, 0, 5'400};  // ours, not offered for HMAC
    case HashAlgorithm::md5: return {64, 100, 300, 150};
    case HashAlgorithm::sha1: return {64, 45, 300, 100};
    case HashAlgorithm::sha224:
    case HashAlgorithm::sha256: return {64, 45, 300, 100};
    case HashAlgorithm::sha384:
    case HashAlgorithm::sha512:
    case HashAlgorithm::sha512_224:
    case HashAlgorithm::sha512_256: return {128, 150, 550, 230};
    case HashAlgorithm::sm3: return {64, 170, 700, 230};
  }
  // Reached only by a value outside the enumeration; it takes the highest costs of the table so
  // that the estimate does not come out low.
  return {16, 1'800, 1'800, 5'400};
}

// Compressions for a message of `length` bytes, padding included.
uint64_t blocks(uint64_t length, const HashCost& c) { return length / c.blockSize + 1; }

}  // namespace

uint64_t pbkdf2Work(HashAlgorithm prf, uint64_t iterations, size_t saltLength, size_t keyLength) {
  const HashCost c = costOf(prf);
  const uint64_t hLen = digestLength(prf);
  // Each output block repeats all the iterations: 32 bytes from SHA-1's 20-byte digest need 2
  // blocks, so twice the work.
  const uint64_t outputBlocks = (keyLength + hLen - 1) / hLen;
  // The 4 is the block number PBKDF2 appends to the salt.
  const uint64_t perBlock = add(mul(iterations, c.hmac), mul(blocks(add(saltLength, 4), c), c.block));
  return mul(outputBlocks, perBlock);
}

uint64_t pbes1Work(HashAlgorithm h, uint64_t iterations, size_t passwordLength, size_t saltLength) {
  const HashCost c = costOf(h);
  // Password and salt are hashed once at their full length; the iterations then run over a short
  // digest.
  return add(mul(blocks(add(passwordLength, saltLength), c), c.block), mul(iterations, c.hash));
}

uint64_t pkcs12KdfWork(HashAlgorithm h, uint64_t iterations, size_t passwordLength, size_t saltLength,
                       size_t keyLength) {
  const HashCost c = costOf(h);
  const uint64_t u = digestLength(h);
  const uint64_t v = c.blockSize;
  const auto roundedUp = [](uint64_t n, uint64_t unit) { return n / unit + (n % unit != 0 ? 1 : 0); };
  const uint64_t outputBlocks = roundedUp(keyLength, u);
  // No output means no work, and below this line outputBlocks - 1 cannot wrap.
  if (outputBlocks == 0) return 0;
  const auto wholeBlocks = [&](uint64_t n) { return mul(roundedUp(n, v), v); };
  // Salt and password are each repeated to fill whole blocks: with 64-byte blocks, an 8-byte salt
  // counts as 64 and an empty one as 0.
  const uint64_t i = add(wholeBlocks(saltLength), wholeBlocks(passwordLength));
  // The first iteration hashes the long input and is priced by its blocks, so only the rest count
  // as short hashes.
  const uint64_t iterated = iterations > 1 ? iterations - 1 : 0;
  const uint64_t perBlock = add(mul(blocks(add(v, i), c), c.block), mul(iterated, c.hash));
  // The salt and password blocks are altered between output blocks, so a single output block needs
  // none of this.
  const uint64_t changes =
      outputBlocks == 1 ? 0 : add(mul(i, kPkcs12CopyCost), mul(mul(outputBlocks - 1, i), kPkcs12AddCost));
  return add(mul(outputBlocks, perBlock), changes);
}

uint64_t scryptWork(uint64_t n, uint64_t r, uint64_t p, size_t saltLength, size_t keyLength) {
  const HashCost c = costOf(HashAlgorithm::sha256);
  const uint64_t rp = mul(r, p);
  // The first PBKDF2 pass makes 128·r·p bytes, which is 4·r·p SHA-256 outputs: 32 of them for r =
  // 8, p = 1. The second pass takes those bytes as its salt.
  const uint64_t firstPass = add(mul(blocks(saltLength, c), c.block), mul(mul(4, rp), c.hmac));
  const uint64_t mixing = add(mul(mul(n, rp), kScryptMixCost), mul(scryptMemory(n, r, p), kScryptTouchCost));
  const uint64_t secondPass = add(mul(blocks(mul(128, rp), c), c.block), mul((keyLength + 31) / 32, c.hmac));
  return add(add(firstPass, mixing), secondPass);
}

// For N = 16,384, r = 8, p = 1 this is 1,024 · 16,387 = 16,780,288 bytes.
uint64_t scryptMemory(uint64_t n, uint64_t r, uint64_t p) { return mul(mul(128, r), add(add(n, p), 2)); }

Error iterationsOverLimit(int64_t limit) {
  return Error{"pbes: iteration count above the limit of " + std::to_string(limit), ErrorKind::limitExceeded};
}

Error derivationWorkOverLimit() {
  return Error{"pbes: key derivation work above the limit of " + std::to_string(kMaxDerivationWork) + " units",
               ErrorKind::limitExceeded};
}

Error derivationMemoryOverLimit(uint64_t held) {
  return Error{"pbes: scrypt 内存 128*r*(N+p+2) 加上内存中的输入 " + std::to_string(held) + " 字节，超过上限 " +
                   std::to_string(kMaxDerivationMemory) + " 字节",
               ErrorKind::limitExceeded};
}

bool memoryFits(uint64_t memory, uint64_t held) { return add(memory, held) <= kMaxDerivationMemory; }

bool DerivationBudget::take(uint64_t work) {
  // Comparing with what is left avoids a sum that could wrap. A refusal spends nothing, so a
  // cheaper derivation may still be granted afterwards.
  if (work > kMaxDerivationWork - spent_) return false;
  spent_ += work;
  return true;
}

Error derivationBudgetRefused(uint64_t work) {
  return Error{"pbes: 密钥派生需要 " + std::to_string(work) + " 单位，超出本次运行剩余的密钥派生预算",
               ErrorKind::limitExceeded};
}
