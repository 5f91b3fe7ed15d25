/*
 * Checks formatIPAddress on addresses written in hex and turned into bytes by unhex: 4 bytes print
 * dotted, 16 bytes as IPv6 groups, except that the ::ffff: prefix brings back the dotted form.
 */
#include "text/ip_address.h"

#include <gtest/gtest.h>

#include "test_util.h"

namespace {

TEST(FormatIPAddress, DottedAndRfc5952) {
  struct Case {
    const char* hex;
    const char* text;
  } cases[] = {
      {"c0000207", "192.0.2.7"},
      {"00000000", "0.0.0.0"},
      {"00000000000000000000ffffc0000207", "192.0.2.7"},  // IPv4-mapped
      {"20010db8000000000000000000000007", "2001:db8::7"},
      {"00000000000000000000000000000001", "::1"},
      {"00000000000000000000000000000000", "::"},
      {"20010db8000000010000000000000001", "2001:db8:0:1::1"},  // the longer run wins
      {"20010db8000000000001000000000001", "2001:db8::1:0:0:1"},    // first of two equal runs
      {"20010db8000100000000000000000000", "2001:db8:1::"},
      {"20010db8aaaabbbbccccddddeeeeffff", "2001:db8:aaaa:bbbb:cccc:dddd:eeee:ffff"},
      {"20010db80000aaaabbbbccccddddeeee", "2001:db8:0:aaaa:bbbb:cccc:dddd:eeee"},  // a lone zero group stays
      {"0000000000000000000000000a000001", "::a00:1"},  // IPv4-compatible is not mapped
  };
  // In 2001:db8:0:1:0:0:0:1 the run of three zero groups becomes "::", while the lone zero before
  // it stays 0.
  for (const auto& c : cases) {
    EXPECT_EQ(formatIPAddress(unhex(c.hex)), c.text) << c.hex;
  }
}

}  // namespace
