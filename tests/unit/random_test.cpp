#include "crypto/random.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "crypto/curves.h"
#include "test_util.h"

namespace {

// The lengths asked for, and output that is not a constant: 16-byte draws
// never repeat, and a long draw uses every byte value.
TEST(Random, GivesTheLengthAskedForAndVaries) {
  EXPECT_TRUE(randomBytes(0).empty());
  std::set<std::string> draws;
  for (int i = 0; i < 32; ++i) {
    auto r = randomBytes(16);
    ASSERT_EQ(r.size(), 16u);
    draws.insert(tohex(r));
  }
  EXPECT_EQ(draws.size(), 32u);
  const auto big = randomBytes(1 << 16);
  ASSERT_EQ(big.size(), size_t{1} << 16);
  EXPECT_EQ(std::set<uint8_t>(big.begin(), big.end()).size(), 256u);
}

// ---- private scalars (keygen) ----

// Every draw lies in [1, n-1] and none repeats, on every curve; the bytes
// above n's length are cleared, so a curve whose n has fewer bits than its
// bytes hold (P-521: 521 bits in 66 bytes) is drawn from too.
TEST(RandomScalar, LiesInTheRangeAndDoesNotRepeat) {
  for (Curve curve : {Curve::SM2, Curve::P224, Curve::P256, Curve::P384, Curve::P521}) {
    const BigInt& n = curveOrder(curve);
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
      const BigInt d = randomPrivateScalar(n);
      ASSERT_TRUE(isPrivateScalar(curve, d)) << static_cast<int>(curve);
      seen.insert(tohex(d.toPadded(0)));
    }
    EXPECT_EQ(seen.size(), 1000u) << static_cast<int>(curve);
  }
}

// The smallest orders: the one scalar of n = 2, and both of n = 3 (the top
// bit is kept when it can give a value in range); an order below 2 has no
// scalar at all.
TEST(RandomScalar, SmallOrders) {
  for (int i = 0; i < 50; ++i) EXPECT_EQ(randomPrivateScalar(BigInt::fromUint64(2)), BigInt::fromUint64(1));
  std::set<std::string> three;
  for (int i = 0; i < 200; ++i) three.insert(tohex(randomPrivateScalar(BigInt::fromUint64(3)).toPadded(1)));
  EXPECT_EQ(three, (std::set<std::string>{"01", "02"}));
  EXPECT_THROW(randomPrivateScalar(BigInt::fromUint64(1)), InternalFailure);
}

}  // namespace
