/*
 * Checks how text is measured in display columns and cut to fit them. A code point takes zero, one
 * or two columns, a string takes the sum of its characters, and a cut keeps the longest beginning
 * that fits. Octets that are not valid UTF-8 count one column each, both in measuring and in
 * cutting.
 */
#include "text/width.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct WidthCase {
  const char* name;
  std::string text;
  size_t columns;
};

TEST(DisplayWidth, Table) {
  // For example, "Tavrik 测试" is seven narrow characters and two wide ones, 7 + 4 = 11. The
  // truncated sequence is two octets of a three-octet character, counted one each.
  const WidthCase cases[] = {
      {"empty", "", 0},
      {"ASCII", "CN=890000001", 12},
      {"Chinese ideographs", "证书包", 6},
      {"Chinese with ASCII", "Tavrik 测试", 11},
      {"CJK punctuation (ideographic comma, full stop)", "、。", 4},
      {"fullwidth forms", "ＡＢ１", 6},
      {"halfwidth katakana stay narrow", "ｱｲ", 2},
      {"hiragana", "かな", 4},
      {"Hangul syllables", "한국", 4},
      {"Hangul medial jamo combine", "\u1100\u1161", 2},
      {"an ideograph of plane 2", "\U00020000", 2},
      {"emoji of presentation width", "\U0001F600", 2},
      {"combining acute accent", "e\u0301", 1},
      {"zero width space and joiner", "a\u200b\u200db", 2},
      {"Latin-1 and Greek", "\u00e9\u03b1", 2},
      {"an ellipsis is narrow", "…", 1},
      {"an octet that is not UTF-8", "a\xff", 2},
      {"a truncated sequence", "\xe4\xb8", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(displayWidth(c.text), c.columns) << c.name;
}

// Neighbouring code points pin where the width changes: U+10FF to U+1100 goes from 1 to 2, U+115F
// to U+1160 from 2 to 0, U+FF60 to U+FF61 from 2 to 1.
TEST(RuneWidth, EdgesOfTheWideRanges) {
  EXPECT_EQ(runeWidth(U'\u10ff'), 1u);
  EXPECT_EQ(runeWidth(U'\u1100'), 2u);  // first Hangul choseong
  EXPECT_EQ(runeWidth(U'\u115f'), 2u);
  EXPECT_EQ(runeWidth(U'\u1160'), 0u);  // a medial jamo
  EXPECT_EQ(runeWidth(U'\u4e00'), 2u);
  EXPECT_EQ(runeWidth(U'\u9fff'), 2u);
  EXPECT_EQ(runeWidth(U'\ua4cf'), 1u);
  EXPECT_EQ(runeWidth(U'\uff01'), 2u);
  EXPECT_EQ(runeWidth(U'\uff60'), 2u);
  EXPECT_EQ(runeWidth(U'\uff61'), 1u);  // halfwidth ideographic full stop
  EXPECT_EQ(runeWidth(U'\U0003fffd'), 2u);
  EXPECT_EQ(runeWidth(U'\U00040000'), 1u);
}

struct CutCase {
  const char* name;
  std::string text;
  size_t columns;
  // May be narrower than `columns`: "a中文" cut to 2 keeps just "a", as the next character would
  // make 3. A combining mark adds nothing, so it is kept even when its letter has used the last
  // column.
  std::string kept;
};

TEST(LeadingColumns, CutsBetweenCharacters) {
  const CutCase cases[] = {
      {"fits whole", "abc", 3, "abc"},
      {"ASCII cut", "abcdef", 4, "abcd"},
      {"a wide character is not split", "a中文", 2, "a"},
      {"wide characters fill exactly", "中文字", 4, "中文"},
      {"nothing fits", "中", 1, ""},
      {"a combining mark stays with its letter", "ae\u0301b", 2, "ae\u0301"},
      {"zero columns", "abc", 0, ""},
      {"invalid octets count one each", "\xff\xfe\xfd", 2, "\xff\xfe"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(leadingColumns(c.text, c.columns), c.kept) << c.name;
    // Measures the result again, so that cutting and measuring must agree on widths.
    EXPECT_LE(displayWidth(leadingColumns(c.text, c.columns)), c.columns) << c.name;
  }
}

}  // namespace
