#include "text/quote.h"

#include <gtest/gtest.h>

namespace {

TEST(Quote, Escapes) {
  struct Case {
    std::string in;
    const char* out;
  } cases[] = {
      {"", R"("")"},
      {"abc XYZ 09 ~!", R"("abc XYZ 09 ~!")"},
      {R"(a"b\c)", R"("a\"b\\c")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {std::string("\0\x01\x1b\x1f\x7f", 5), R"("\x00\x01\x1b\x1f\x7f")"},
      {"中文 ©é", "\"中文 ©é\""},
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},   // U+1F600, a symbol
      {"\xef\xbf\xbd", "\"\xef\xbf\xbd\""},           // U+FFFD itself is printable
      // invalid UTF-8, one octet at a time
      {"\xff", R"("\xff")"},
      {"a\xe4\xb8", R"("a\xe4\xb8")"},                 // cut short
      {"\xc0\x80", R"("\xc0\x80")"},                   // overlong
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},           // surrogate
      {"\xf4\x90\x80\x80", R"("\xf4\x90\x80\x80")"},   // above U+10FFFF
      {"\x80z", R"("\x80z")"},
      // valid but not printable
      {"\xc2\x85", R"("\u0085")"},                     // C1 control
      {"\xc2\xa0", R"("\u00a0")"},                     // no-break space
      {"\xc2\xad", R"("\u00ad")"},                     // soft hyphen (format)
      {"a\xe2\x80\x8b" "b", R"("a\u200bb")"},          // zero width space
      {"\xe2\x80\xa8\xe2\x80\xa9", R"("\u2028\u2029")"},
      {"\xe3\x80\x80", R"("\u3000")"},                 // ideographic space
      {"\xee\x80\x80", R"("\ue000")"},                 // private use
      {"\xef\xb7\x90\xef\xbf\xbe", R"("\ufdd0\ufffe")"},  // noncharacters
      {"\xf3\xa0\x80\x81", R"("\U000e0001")"},         // language tag
      {"\xf4\x8f\xbf\xbf", R"("\U0010ffff")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quote(c.in), c.out) << c.out;
  }
}

// Echoed file names: only what could break the line or reach the terminal is
// escaped; everything else, backslashes of Windows paths included, is as it
// was given.
TEST(EscapeControls, EscapesControlsAndLeavesTheRest) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"cert/890000001.sm2", "cert/890000001.sm2"},
      {"C:\\证书\\私钥 \"1\".key", "C:\\证书\\私钥 \"1\".key"},
      {"a\nb\rc\td", "a\\nb\\rc\\td"},
      {std::string("\0\x1b[31m\x7f", 7), "\\x00\\x1b[31m\\x7f"},
      {"\xc2\x85\xc2\x9b\xc2\x9f\xc2\xa0", "\\u0085\\u009b\\u009f\xc2\xa0"},  // C1, then no-break space
      {"a\xe2\x80\x8b\xe2\x80\xae" "b", "a\xe2\x80\x8b\xe2\x80\xae" "b"},  // format characters stay
      {"bad\xff\x9b[0m", "bad\\xff\\x9b[0m"},                        // octets that are not UTF-8
  };
  for (const auto& c : cases) EXPECT_EQ(escapeControls(c.in), c.out) << c.out;
}

// The newer commands' text: besides the controls, what could reorder the
// line or start another (the bidirectional controls, U+2028, U+2029); the
// characters around them, other format characters among them, stay.
TEST(EscapeControlsAndBidi, EscapesBidirectionalControlsToo) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"cert/890000001.sm2", "cert/890000001.sm2"},
      {"a\nb\x1b[0m", "a\\nb\\x1b[0m"},
      {"\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x80\xae", "\\u202a\\u202b\\u202c\\u202d\\u202e"},
      {"\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9", "\\u2066\\u2067\\u2068\\u2069"},
      {"line\xe2\x80\xa8para\xe2\x80\xa9", "line\\u2028para\\u2029"},
      {"txt\xe2\x80\xae.exe 证书", "txt\\u202e.exe 证书"},
      {"\xe2\x80\x8b\xe2\x80\x8e\xe2\x80\xaf\xe2\x81\xa5", "\xe2\x80\x8b\xe2\x80\x8e\xe2\x80\xaf\xe2\x81\xa5"},  // U+200B, U+200E, U+202F, U+2065
      {"bad\xff", "bad\\xff"},
  };
  for (const auto& c : cases) EXPECT_EQ(escapeControlsAndBidi(c.in), c.out) << c.out;
  // The 1.0 commands' escaping leaves them alone.
  EXPECT_EQ(escapeControls("txt\xe2\x80\xae.exe\xe2\x80\xa8"), "txt\xe2\x80\xae.exe\xe2\x80\xa8");
}

}  // namespace

