// scrypt (RFC 7914). Written here rather than taken from OpenSSL because
// OpenSSL also demands N < 2^(16·r), which RFC 7914 files with r = 1 and
// N >= 2^16 break; such files are still to be opened.
#include "crypto/scrypt.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "crypto/pbkdf.h"

namespace {

// Salsa20/8 core (RFC 7914 section 3) on 16 words, in place. The state is
// kept in locals so that it stays in registers.
inline void salsa20_8(uint32_t b[16]) {
  uint32_t x0 = b[0], x1 = b[1], x2 = b[2], x3 = b[3], x4 = b[4], x5 = b[5], x6 = b[6], x7 = b[7];
  uint32_t x8 = b[8], x9 = b[9], x10 = b[10], x11 = b[11], x12 = b[12], x13 = b[13], x14 = b[14], x15 = b[15];
  for (int i = 0; i < 8; i += 2) {
    // columns
    x4 ^= std::rotl(x0 + x12, 7);
    x8 ^= std::rotl(x4 + x0, 9);
    x12 ^= std::rotl(x8 + x4, 13);
    x0 ^= std::rotl(x12 + x8, 18);
    x9 ^= std::rotl(x5 + x1, 7);
    x13 ^= std::rotl(x9 + x5, 9);
    x1 ^= std::rotl(x13 + x9, 13);
    x5 ^= std::rotl(x1 + x13, 18);
    x14 ^= std::rotl(x10 + x6, 7);
    x2 ^= std::rotl(x14 + x10, 9);
    x6 ^= std::rotl(x2 + x14, 13);
    x10 ^= std::rotl(x6 + x2, 18);
    x3 ^= std::rotl(x15 + x11, 7);
    x7 ^= std::rotl(x3 + x15, 9);
    x11 ^= std::rotl(x7 + x3, 13);
    x15 ^= std::rotl(x11 + x7, 18);
    // rows
    x1 ^= std::rotl(x0 + x3, 7);
    x2 ^= std::rotl(x1 + x0, 9);
    x3 ^= std::rotl(x2 + x1, 13);
    x0 ^= std::rotl(x3 + x2, 18);
    x6 ^= std::rotl(x5 + x4, 7);
    x7 ^= std::rotl(x6 + x5, 9);
    x4 ^= std::rotl(x7 + x6, 13);
    x5 ^= std::rotl(x4 + x7, 18);
    x11 ^= std::rotl(x10 + x9, 7);
    x8 ^= std::rotl(x11 + x10, 9);
    x9 ^= std::rotl(x8 + x11, 13);
    x10 ^= std::rotl(x9 + x8, 18);
    x12 ^= std::rotl(x15 + x14, 7);
    x13 ^= std::rotl(x12 + x15, 9);
    x14 ^= std::rotl(x13 + x12, 13);
    x15 ^= std::rotl(x14 + x13, 18);
  }
  b[0] += x0, b[1] += x1, b[2] += x2, b[3] += x3, b[4] += x4, b[5] += x5, b[6] += x6, b[7] += x7;
  b[8] += x8, b[9] += x9, b[10] += x10, b[11] += x11, b[12] += x12, b[13] += x13, b[14] += x14, b[15] += x15;
}

// scryptBlockMix (section 4): `in` and `out` hold 2·r blocks of 16 words and
// must not overlap. Output block i goes to position i/2 (even i) or
// r + i/2 (odd i). Block i of `in` is first xored with `mask` block i when a
// mask is given (ROMix's X xor V_j, without a separate pass).
void blockMix(const uint32_t* in, const uint32_t* mask, uint32_t* out, size_t r) {
  uint32_t x[16];
  for (int k = 0; k < 16; ++k) {
    x[k] = in[(2 * r - 1) * 16 + k] ^ (mask ? mask[(2 * r - 1) * 16 + k] : 0);
  }
  for (size_t i = 0; i < 2 * r; ++i) {
    const uint32_t* bi = in + i * 16;
    if (mask) {
      const uint32_t* mi = mask + i * 16;
      for (int k = 0; k < 16; ++k) x[k] ^= bi[k] ^ mi[k];
    } else {
      for (int k = 0; k < 16; ++k) x[k] ^= bi[k];
    }
    salsa20_8(x);
    std::memcpy(out + ((i / 2) + (i % 2) * r) * 16, x, sizeof x);
  }
}

// Wipes and frees a word buffer.
struct WordBuffer {
  uint32_t* data = nullptr;
  size_t words = 0;
  explicit WordBuffer(size_t n) : data(new uint32_t[n]), words(n) {}
  WordBuffer(const WordBuffer&) = delete;
  WordBuffer& operator=(const WordBuffer&) = delete;
  ~WordBuffer() {
    if (data != nullptr) secureWipe(data, words * sizeof(uint32_t));
    delete[] data;
  }
};

uint32_t load32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

void store32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace

std::optional<SecureBytes> scrypt(Bytes password, Bytes salt, uint64_t n,
                                  uint64_t r, uint64_t p, size_t keyLength) {
  if (n < 2 || (n & (n - 1)) != 0 || r == 0 || p == 0 || keyLength == 0) return std::nullopt;
  if (r * p / p != r || r * p >= (uint64_t{1} << 30)) return std::nullopt;
  const uint64_t maxWords = SIZE_MAX / sizeof(uint32_t);
  // Words: 32·r per block, N blocks of table, two working blocks, p blocks of B.
  if (r > maxWords / 32 / (p + 2) || n > (maxWords - 32 * r * (p + 2)) / (32 * r)) return std::nullopt;
  const size_t blockWords = static_cast<size_t>(32 * r);
  const size_t blockBytes = blockWords * sizeof(uint32_t);
  const size_t cost = static_cast<size_t>(n);
  // 1. B = PBKDF2-HMAC-SHA256(P, S, 1, p·128·r)
  auto b = pbkdf2OneIteration(HashAlgorithm::sha256, password, salt, static_cast<size_t>(p) * blockBytes);
  WordBuffer v(blockWords * cost);
  WordBuffer x(blockWords);
  WordBuffer y(blockWords);
  // 2. B_i = scryptROMix(r, B_i, N) for each of the p blocks
  for (uint64_t i = 0; i < p; ++i) {
    uint8_t* bi = b->data() + i * blockBytes;
    for (size_t k = 0; k < blockWords; ++k) x.data[k] = load32(bi + 4 * k);
    for (size_t j = 0; j < cost; ++j) {
      uint32_t* vj = v.data + j * blockWords;
      std::memcpy(vj, x.data, blockBytes);
      blockMix(vj, nullptr, x.data, static_cast<size_t>(r));
    }
    for (size_t step = 0; step < cost; ++step) {
      // Integerify: the last 64-byte block's first eight bytes, little-endian.
      const uint32_t* last = x.data + blockWords - 16;
      const uint64_t j = (uint64_t{last[0]} | (uint64_t{last[1]} << 32)) & (n - 1);
      const uint32_t* vj = v.data + static_cast<size_t>(j) * blockWords;
      blockMix(x.data, vj, y.data, static_cast<size_t>(r));
      std::swap(x.data, y.data);
    }
    for (size_t k = 0; k < blockWords; ++k) store32(bi + 4 * k, x.data[k]);
  }
  // 3. DK = PBKDF2-HMAC-SHA256(P, B, 1, dkLen)
  return pbkdf2OneIteration(HashAlgorithm::sha256, password, *b, keyLength);
}
