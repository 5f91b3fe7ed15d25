// The public keys of Ed25519 and X25519 private keys: the standards' vectors.
#include "crypto/curve25519.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.h"

namespace {

using Bytes = std::vector<uint8_t>;

// An empty optional becomes "none", which cannot equal 64 hex digits, so a refused key and a wrong
// key both fail a plain string comparison.
std::string hex(const std::optional<std::array<uint8_t, 32>>& k) {
  return k ? tohex(Bytes(k->begin(), k->end())) : std::string("none");
}

TEST(Curve25519PublicKey, TheStandardsVectors) {
  // RFC 8032 7.1 TEST 1 and TEST 2; RFC 7748 6.1, Alice and Bob.
  const struct {
    Curve25519Kind kind;
    // Each key is written as 64 hex digits, 32 bytes. The public one is compared as text with what
    // hex() returns, so its letters must stay lower case.
    const char* secret;
    const char* publicKey;
  } cases[] = {
      {Curve25519Kind::ed25519, "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
       "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a"},
      {Curve25519Kind::ed25519, "4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
       "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c"},
      {Curve25519Kind::x25519, "77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a",
       "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a"},
      {Curve25519Kind::x25519, "5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb",
       "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f"},
  };
  for (const auto& c : cases) EXPECT_EQ(hex(curve25519PublicKey(c.kind, unhex(c.secret))), c.publicKey) << c.secret;
}

// 31 and 33 sit on either side of the one accepted length, and 0 covers empty input. Bytes(length,
// 1) needs its round brackets: with braces it would be a list of two bytes.
TEST(Curve25519PublicKey, OnlyOf32Bytes) {
  for (size_t length : {0, 31, 33, 64}) {
    EXPECT_EQ(hex(curve25519PublicKey(Curve25519Kind::ed25519, Bytes(length, 1))), "none") << length;
    EXPECT_EQ(hex(curve25519PublicKey(Curve25519Kind::x25519, Bytes(length, 1))), "none") << length;
  }
}

}  // namespace
