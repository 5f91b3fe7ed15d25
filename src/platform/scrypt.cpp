// scrypt (RFC 7914). Written here rather than taken from OpenSSL because
// OpenSSL also demands N < 2^(16·r), which RFC 7914 files with r = 1 and
// N >= 2^16 break; such files are still to be opened.
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "platform/digests.h"
#include "platform/secure_bytes.h"

namespace {

// Salsa20/8 core (RFC 7914 section 3) on 16 words, in place.
void salsa20_8(uint32_t b[16]) {
  uint32_t x[16];
  std::memcpy(x, b, sizeof x);
  for (int i = 0; i < 8; i += 2) {
    // columns
    x[4] ^= std::rotl(x[0] + x[12], 7);
    x[8] ^= std::rotl(x[4] + x[0], 9);
    x[12] ^= std::rotl(x[8] + x[4], 13);
    x[0] ^= std::rotl(x[12] + x[8], 18);
    x[9] ^= std::rotl(x[5] + x[1], 7);
    x[13] ^= std::rotl(x[9] + x[5], 9);
    x[1] ^= std::rotl(x[13] + x[9], 13);
    x[5] ^= std::rotl(x[1] + x[13], 18);
    x[14] ^= std::rotl(x[10] + x[6], 7);
    x[2] ^= std::rotl(x[14] + x[10], 9);
    x[6] ^= std::rotl(x[2] + x[14], 13);
    x[10] ^= std::rotl(x[6] + x[2], 18);
    x[3] ^= std::rotl(x[15] + x[11], 7);
    x[7] ^= std::rotl(x[3] + x[15], 9);
    x[11] ^= std::rotl(x[7] + x[3], 13);
    x[15] ^= std::rotl(x[11] + x[7], 18);
    // rows
    x[1] ^= std::rotl(x[0] + x[3], 7);
    x[2] ^= std::rotl(x[1] + x[0], 9);
    x[3] ^= std::rotl(x[2] + x[1], 13);
    x[0] ^= std::rotl(x[3] + x[2], 18);
    x[6] ^= std::rotl(x[5] + x[4], 7);
    x[7] ^= std::rotl(x[6] + x[5], 9);
    x[4] ^= std::rotl(x[7] + x[6], 13);
    x[5] ^= std::rotl(x[4] + x[7], 18);
    x[11] ^= std::rotl(x[10] + x[9], 7);
    x[8] ^= std::rotl(x[11] + x[10], 9);
    x[9] ^= std::rotl(x[8] + x[11], 13);
    x[10] ^= std::rotl(x[9] + x[8], 18);
    x[12] ^= std::rotl(x[15] + x[14], 7);
    x[13] ^= std::rotl(x[12] + x[15], 9);
    x[14] ^= std::rotl(x[13] + x[12], 13);
    x[15] ^= std::rotl(x[14] + x[13], 18);
  }
  for (int i = 0; i < 16; ++i) b[i] += x[i];
  secureWipe(x, sizeof x);
}

// scryptBlockMix (section 4): `in` and `out` hold 2·r blocks of 16 words and
// must not overlap. Output block i goes to position i/2 (even i) or
// r + i/2 (odd i).
void blockMix(const uint32_t* in, uint32_t* out, size_t r) {
  uint32_t x[16];
  std::memcpy(x, in + (2 * r - 1) * 16, sizeof x);
  for (size_t i = 0; i < 2 * r; ++i) {
    const uint32_t* bi = in + i * 16;
    for (int k = 0; k < 16; ++k) x[k] ^= bi[k];
    salsa20_8(x);
    std::memcpy(out + ((i / 2) + (i % 2) * r) * 16, x, sizeof x);
  }
  secureWipe(x, sizeof x);
}

// Wipes and frees a word buffer.
struct WordBuffer {
  uint32_t* data = nullptr;
  size_t words = 0;
  explicit WordBuffer(size_t n) : data(new (std::nothrow) uint32_t[n]), words(n) {}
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

std::optional<SecureBytes> scrypt(std::span<const uint8_t> password, std::span<const uint8_t> salt, uint64_t n,
                                  uint64_t r, uint64_t p, size_t keyLength) {
  if (n < 2 || (n & (n - 1)) != 0 || r == 0 || p == 0 || keyLength == 0) return std::nullopt;
  if (r * p / p != r || r * p >= (uint64_t{1} << 30)) return std::nullopt;
  const uint64_t maxWords = SIZE_MAX / sizeof(uint32_t);
  // Words: 32·r per block, N blocks of table, two working blocks, p blocks of B.
  if (r > maxWords / 32 / (p + 2) || n > (maxWords - 32 * r * (p + 2)) / (32 * r)) return std::nullopt;
  const size_t blockWords = static_cast<size_t>(32 * r);
  const size_t blockBytes = blockWords * sizeof(uint32_t);
  const size_t cost = static_cast<size_t>(n);
  try {
    // 1. B = PBKDF2-HMAC-SHA256(P, S, 1, p·128·r)
    auto b = pbkdf2(HashAlgorithm::sha256, password, salt, 1, static_cast<size_t>(p) * blockBytes);
    if (!b) return std::nullopt;
    WordBuffer v(blockWords * cost);
    WordBuffer x(blockWords);
    WordBuffer y(blockWords);
    if (v.data == nullptr || x.data == nullptr || y.data == nullptr) return std::nullopt;
    // 2. B_i = scryptROMix(r, B_i, N) for each of the p blocks
    for (uint64_t i = 0; i < p; ++i) {
      uint8_t* bi = b->data() + i * blockBytes;
      for (size_t k = 0; k < blockWords; ++k) x.data[k] = load32(bi + 4 * k);
      for (size_t j = 0; j < cost; ++j) {
        uint32_t* vj = v.data + j * blockWords;
        std::memcpy(vj, x.data, blockBytes);
        blockMix(vj, x.data, static_cast<size_t>(r));
      }
      for (size_t step = 0; step < cost; ++step) {
        // Integerify: the last 64-byte block's first eight bytes, little-endian.
        const uint32_t* last = x.data + blockWords - 16;
        const uint64_t j = (uint64_t{last[0]} | (uint64_t{last[1]} << 32)) & (n - 1);
        const uint32_t* vj = v.data + static_cast<size_t>(j) * blockWords;
        for (size_t k = 0; k < blockWords; ++k) y.data[k] = x.data[k] ^ vj[k];
        blockMix(y.data, x.data, static_cast<size_t>(r));
      }
      for (size_t k = 0; k < blockWords; ++k) store32(bi + 4 * k, x.data[k]);
    }
    // 3. DK = PBKDF2-HMAC-SHA256(P, B, 1, dkLen)
    return pbkdf2(HashAlgorithm::sha256, password, *b, 1, keyLength);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}
