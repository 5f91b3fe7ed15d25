#include "crypto/pkcs12_kdf.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "crypto/ossl.h"
#include "text/utf16.h"

namespace {

// The length of S or P (RFC 7292 B.2 steps 2 and 3): a source of n bytes
// repeated to whole blocks of v bytes; 0 for an empty source.
size_t repeatedLength(size_t n, size_t v) { return (n + v - 1) / v * v; }

// Hashes `source` repeated to `length` bytes, without copying it.
void updateRepeated(EVP_MD_CTX* ctx, Bytes source, size_t length) {
  for (size_t fed = 0; fed < length;) {
    const size_t take = std::min(source.size(), length - fed);
    ossl::require(EVP_DigestUpdate(ctx, source.data(), take), "EVP_DigestUpdate");
    fed += take;
  }
}

// Appends `source` repeated to `length` bytes.
void appendRepeated(SecureBytes& out, Bytes source, size_t length) {
  size_t at = out.size();
  out.resize(at + length);
  for (const size_t end = at + length; at < end;) {
    const size_t take = std::min(source.size(), end - at);
    std::memcpy(out.data() + at, source.data(), take);
    at += take;
  }
}

uint64_t loadBigEndian(const uint8_t* p) {
  uint64_t x = 0;
  for (int k = 0; k < 8; ++k) x = (x << 8) | p[k];
  return x;
}

void storeBigEndian(uint8_t* p, uint64_t x) {
  for (int k = 7; k >= 0; --k, x >>= 8) p[k] = static_cast<uint8_t>(x);
}

// Each v-byte block of I becomes I_j + B + 1 mod 2^(8v), B and the blocks
// read as big-endian numbers (B.2 step 6C); v is a multiple of 8, so the
// sums go 64 bits at a time, B read once.
void addToBlocks(SecureBytes& i, const SecureBytes& b, size_t v) {
  uint64_t limbs[16] = {};  // v / 8 limbs of B, least significant first; v <= 128
  const size_t count = v / 8;
  for (size_t k = 0; k < count; ++k) limbs[k] = loadBigEndian(b.data() + v - 8 * (k + 1));
  for (size_t start = 0; start < i.size(); start += v) {
    uint64_t carry = 1;
    for (size_t k = 0; k < count; ++k) {
      uint8_t* p = i.data() + start + v - 8 * (k + 1);
      const uint64_t x = loadBigEndian(p);
      const uint64_t sum = x + limbs[k];
      const uint64_t total = sum + carry;
      carry = (sum < x ? 1 : 0) + (total < sum ? 1 : 0);
      storeBigEndian(p, total);
    }
  }
  secureWipe(limbs, sizeof limbs);
}

}  // namespace

SecureBytes pkcs12Password(std::optional<std::string_view> utf8) {
  SecureBytes out;
  if (!utf8) return out;
  std::u16string units = utf8ToUtf16(*utf8);
  out.reserve(2 * units.size() + 2);
  for (char16_t u : units) {
    out.push_back(static_cast<uint8_t>(u >> 8));
    out.push_back(static_cast<uint8_t>(u));
  }
  out.push_back(0);
  out.push_back(0);
  // The conversion reserved its whole capacity at once, so this is the only
  // copy of the text it made.
  secureWipe(units.data(), units.capacity() * sizeof(char16_t));
  return out;
}

std::optional<SecureBytes> pkcs12Kdf(HashAlgorithm h, Pkcs12KeyId id, Bytes password, Bytes salt, uint64_t iterations,
                                     size_t keyLength) {
  if (ossl::digestName(h) == nullptr) return std::nullopt;
  const ossl::Md md = ossl::fetchDigest(h);
  const ossl::MdCtx ctx(ossl::allocated(EVP_MD_CTX_new()));
  const size_t v = static_cast<size_t>(EVP_MD_get_block_size(md.get()));
  const size_t u = digestLength(h);
  if (v % 8 != 0 || v > 128 || u > v) throw InternalFailure{"EVP_MD_get_block_size"};

  const std::vector<uint8_t> d(v, static_cast<uint8_t>(id));
  const size_t saltLength = repeatedLength(salt.size(), v);
  const size_t passwordLength = repeatedLength(password.size(), v);
  // I = S || P. The first block hashes it straight from the salt and the
  // password; it is built (a copy as long as the salt) only when another
  // block follows, which needs it changed.
  SecureBytes i;
  bool built = false;

  SecureBytes out(keyLength);
  SecureBytes a(u);
  SecureBytes b(v);
  unsigned int length = 0;
  for (size_t done = 0; done < keyLength;) {
    // A = H^iterations(D || I).
    ossl::require(EVP_DigestInit_ex2(ctx.get(), md.get(), nullptr), "EVP_DigestInit_ex2");
    ossl::require(EVP_DigestUpdate(ctx.get(), d.data(), d.size()), "EVP_DigestUpdate");
    if (built) {
      ossl::require(EVP_DigestUpdate(ctx.get(), ossl::orEmpty(i), i.size()), "EVP_DigestUpdate");
    } else {
      updateRepeated(ctx.get(), salt, saltLength);
      updateRepeated(ctx.get(), password, passwordLength);
    }
    ossl::require(EVP_DigestFinal_ex(ctx.get(), a.data(), &length), "EVP_DigestFinal_ex");
    for (uint64_t n = 1; n < iterations; ++n) {
      ossl::require(EVP_DigestInit_ex2(ctx.get(), md.get(), nullptr), "EVP_DigestInit_ex2");
      ossl::require(EVP_DigestUpdate(ctx.get(), a.data(), a.size()), "EVP_DigestUpdate");
      ossl::require(EVP_DigestFinal_ex(ctx.get(), a.data(), &length), "EVP_DigestFinal_ex");
    }
    const size_t take = std::min(u, keyLength - done);
    std::copy_n(a.begin(), take, out.begin() + static_cast<std::ptrdiff_t>(done));
    done += take;
    if (done == keyLength) break;
    if (!built) {
      i.reserve(saltLength + passwordLength);
      appendRepeated(i, salt, saltLength);
      appendRepeated(i, password, passwordLength);
      built = true;
    }
    // B is A repeated to v bytes.
    for (size_t k = 0; k < v; ++k) b[k] = a[k % u];
    addToBlocks(i, b, v);
  }
  return out;
}
