// How many columns a text takes on a terminal, for tables that line up with
// Chinese in them.
#pragma once

#include <cstddef>
#include <string_view>

// The columns of one character: 2 for the East Asian Wide and Fullwidth
// characters (UAX #11: the CJK ideographs, kana, Hangul syllables, the
// fullwidth forms, most emoji), 0 for combining marks, format characters and
// the Hangul medial and final jamo, 1 for every other one.
size_t runeWidth(char32_t rune);

// The columns of a UTF-8 text: the sum of its characters' widths, an octet
// that is not UTF-8 taking one (the renderers escape such octets and control
// characters before measuring what they print).
size_t displayWidth(std::string_view utf8);

// The longest start of `utf8` that takes at most `columns` columns, cut
// between characters (never inside one, nor in a wide character's two
// columns).
std::string_view leadingColumns(std::string_view utf8, size_t columns);
