/*
 * Draws random bytes and private scalars from OpenSSL's generator. A scalar gets as many random
 * bits as the order has and is drawn afresh, up to kMaxScalarDraws times in all, while it is zero
 * or not below the order. Reducing it modulo the order instead would favour small values.
 */
#include "crypto/random.h"

#include <openssl/rand.h>

#include <algorithm>
#include <climits>

#include "base/secure_bytes.h"
#include "crypto/init.h"
#include "crypto/ossl.h"

std::vector<uint8_t> randomBytes(size_t n) {
  initCrypto();
  std::vector<uint8_t> out(n);
  // RAND_bytes takes an int count: larger requests go in pieces.
  for (size_t done = 0; done < n;) {
    const size_t piece = std::min<size_t>(n - done, INT_MAX);
    ossl::require(RAND_bytes(out.data() + done, static_cast<int>(piece)), "RAND_bytes");
    done += piece;
  }
  return out;
}

// ---- private scalars (keygen) ----

BigInt randomPrivateScalar(const BigInt& order) {
  initCrypto();
  const int bits = order.bitLength();
  const size_t length = order.byteLength();
  // Orders 0 and 1 leave no scalar to draw.
  if (order.isNegative() || bits < 2) throw InternalFailure{"randomPrivateScalar"};
  // The bits above n's length, cleared in the first byte.
  const int spare = static_cast<int>(length * 8) - bits;
  // For a 521-bit order, length is 66 and spare is 7, so the mask is 1 and one bit of the first
  // byte survives.
  const auto topMask = static_cast<uint8_t>(0xff >> spare);
  SecureBytes drawn(length);
  for (int draw = 0; draw < kMaxScalarDraws; ++draw) {
    ossl::require(RAND_priv_bytes(drawn.data(), static_cast<int>(length)), "RAND_priv_bytes");
    drawn[0] &= topMask;
    BigInt d = BigInt::fromUnsigned(drawn);
    d.markSecret();
    if (!d.isZero() && d < order) return d;
  }
  throw InternalFailure{"RAND_priv_bytes"};
}
