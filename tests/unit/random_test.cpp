#include "crypto/random.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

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

}  // namespace
