/*
 * Checks the conversions between UTF-8 and UTF-16 in both directions, including how malformed
 * input is handled. Neither direction reports an error: bad sequences and unpaired surrogates come
 * out as U+FFFD and the text around them is kept. One table drives the way to UTF-16, single
 * checks cover the way back, and a final loop joins both over the whole code space.
 */
#include "text/utf16.h"

#include <gtest/gtest.h>

#include "text/utf8.h"

namespace {

struct ToUtf16Case {
  const char* name;
  std::string utf8;
  std::u16string utf16;
};

class Utf8ToUtf16 : public testing::TestWithParam<ToUtf16Case> {};

TEST_P(Utf8ToUtf16, Converts) { EXPECT_EQ(utf8ToUtf16(GetParam().utf8), GetParam().utf16); }

// The row with controls passes explicit lengths, because a plain literal would end at its NUL. For
// the pair, U+1F600 less 0x10000 is 0xf600, whose upper ten bits 0x3d give d83d and lower ten bits
// 0x200 give de00.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ToUtf16,
    testing::Values(
        ToUtf16Case{"empty", "", u""},
        ToUtf16Case{"ascii with controls", std::string("a\0\n\x7f", 4), std::u16string(u"a\0\n\x7f", 4)},
        ToUtf16Case{"chinese", "错误: 证书", u"错误: 证书"},
        ToUtf16Case{"two and three octets", "\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf", u"\u0080\u07ff\u0800\uffff"},
        ToUtf16Case{"outside the BMP is a surrogate pair", "\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf",
                    u"\xd83d\xde00\xdbff\xdfff"},
        // The Unicode Standard's own example (table 3-8): one U+FFFD per
        // maximal subpart.
        ToUtf16Case{"maximal subparts", "\x61\xf1\x80\x80\xe1\x80\xc2\x62\x80\x63\x80\xbf\x64",
                    u"a\ufffd\ufffd\ufffdb\ufffdc\ufffd\ufffdd"},
        ToUtf16Case{"sequence cut short at the end", "ab\xe4\xb8", u"ab\ufffd"},
        ToUtf16Case{"sequence cut short by ascii", "\xf0\x9f\x98" "A", u"\ufffdA"},
        ToUtf16Case{"overlong two octets", "\xc0\xaf", u"\ufffd\ufffd"},
        ToUtf16Case{"overlong three octets", "\xe0\x80\xaf", u"\ufffd\ufffd\ufffd"},
        ToUtf16Case{"encoded surrogate", "\xed\xa0\x80", u"\ufffd\ufffd\ufffd"},
        ToUtf16Case{"above U+10FFFF", "\xf4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},
        ToUtf16Case{"octets never used", "\xfe\xff\xf5", u"\ufffd\ufffd\ufffd"},
        ToUtf16Case{"lone continuation between characters", "中\x80文", u"中\ufffd文"}),
    [](const testing::TestParamInfo<ToUtf16Case>& info) {
      // GoogleTest allows only letters, digits and underscores in these names, so spaces become
      // underscores. Names must also stay distinct after that.
      std::string n;
      for (const char* p = info.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return n;
    });

TEST(Utf16ToUtf8, ConvertsPairsAndReplacesUnpairedSurrogates) {
  EXPECT_EQ(utf16ToUtf8(u""), "");
  EXPECT_EQ(utf16ToUtf8(u"key-privkey -f 证书.cer"), "key-privkey -f 证书.cer");
  EXPECT_EQ(utf16ToUtf8(u"\xd83d\xde00"), "\xf0\x9f\x98\x80");
  EXPECT_EQ(utf16ToUtf8(std::u16string(u"\0", 1)), std::string("\0", 1));
  EXPECT_EQ(utf16ToUtf8(u"a\xd800"), "a\xef\xbf\xbd");
  EXPECT_EQ(utf16ToUtf8(u"\xdc00z"), "\xef\xbf\xbdz");
  // Only the lone surrogate is replaced; the letter after it must not be swallowed.
  EXPECT_EQ(utf16ToUtf8(u"\xd800\x0041"), "\xef\xbf\xbd" "A");
  EXPECT_EQ(utf16ToUtf8(u"\xdc00\xd800"), "\xef\xbf\xbd\xef\xbf\xbd");
  // The first surrogate has no partner, but the second pairs with the third to give U+10000.
  EXPECT_EQ(utf16ToUtf8(u"\xd800\xd800\xdc00"), "\xef\xbf\xbd\xf0\x90\x80\x80");
}

// Every scalar value goes to UTF-16 and back unchanged.
TEST(Utf16RoundTrip, EveryScalarValue) {
  for (char32_t r = 0; r <= 0x10ffff; ++r) {
    // Surrogates are not scalar values and have no valid UTF-8 form.
    if (r >= 0xd800 && r <= 0xdfff) continue;
    std::string utf8;
    appendUtf8(utf8, r);
    std::u16string utf16 = utf8ToUtf16(utf8);
    ASSERT_EQ(utf16.size(), r < 0x10000 ? 1u : 2u) << std::hex << static_cast<uint32_t>(r);
    ASSERT_EQ(utf16ToUtf8(utf16), utf8) << std::hex << static_cast<uint32_t>(r);
  }
}

}  // namespace
