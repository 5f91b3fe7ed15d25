/*
 * Checks the hex and base64 codecs against literal inputs: encoding is compared character for
 * character, decoding either by value or by its refusal. Hex failures are pinned to their exact
 * message, base64 failures just to the fact of failing.
 */
#include "text/base64.h"
#include "text/hex.h"

#include <gtest/gtest.h>

#include "test_util.h"

namespace {

TEST(Hex, EncodesBothCases) {
  std::vector<uint8_t> b{0x00, 0xab, 0x0f};
  EXPECT_EQ(hexEncode(b, true), "00AB0F");
  EXPECT_EQ(hexEncode(b, false), "00ab0f");
}

TEST(Hex, DecodesAndReportsTheFirstFault) {
  EXPECT_EQ(tohex(hexDecode("00aBcD").value()), "00abcd");
  EXPECT_TRUE(hexDecode("").value().empty());
  // Bytes are judged before the length: "abc g" has five characters, yet the error names the space
  // at index 3, while "abc" with good digits gets the odd-length message.
  struct Case {
    std::string in;
    const char* message;
  } cases[] = {
      {"abc", "hex: odd length hex string"},
      {"ag", "hex: invalid byte: U+0067 'g'"},
      {"abc g", "hex: invalid byte: U+0020 ' '"},
      {"0x", "hex: invalid byte: U+0078 'x'"},
      {std::string("a\0", 2), "hex: invalid byte: U+0000"},
      {"a\x7f", "hex: invalid byte: U+007F"},
      {"\xc3\xa9", "hex: invalid byte: U+00C3"},
  };
  for (const auto& c : cases) {
    auto r = hexDecode(c.in);
    ASSERT_FALSE(r) << c.in;
    EXPECT_EQ(r.error().message, c.message);
  }
}

TEST(Base64, RoundTripsRfc4648Vectors) {
  const char* vectors[][2] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
                              {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (auto& v : vectors) {
    std::string plain = v[0];
    std::vector<uint8_t> bytes(plain.begin(), plain.end());
    EXPECT_EQ(base64Encode(bytes), v[1]);
    auto back = base64Decode(v[1]);
    ASSERT_TRUE(back) << v[1];
    EXPECT_EQ(std::string(back->begin(), back->end()), plain);
  }
}

TEST(Base64, StrictAboutPaddingAndAlphabet) {
  for (const char* bad : {"Zg", "Zg=", "Zm9", "Z===", "Zg==Zg==", "Zm 9v", "Zm9v\n", "Zm-v", "=Zm9", "Zm=v"}) {
    EXPECT_FALSE(base64Decode(bad).has_value()) << bad;
  }
  // Leftover bits in the last group need not be zero.
  auto loose = base64Decode("Zh==");
  // Z is 25 (011001) and h is 33 (100001), so the first eight bits are 01100110, 0x66, and the
  // remaining 0001 is dropped.
  ASSERT_TRUE(loose);
  EXPECT_EQ(tohex(std::vector<uint8_t>(loose->begin(), loose->end())), "66");
}

}  // namespace
