// UTF-8 decoding one character at a time, and which characters are printable.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct Utf8Char {
  char32_t rune = 0;  // the character; meaningless when !valid
  size_t length = 1;  // octets taken: the sequence, or 1 for an invalid octet
  bool valid = false;
  // For an invalid sequence, the octets of its maximal subpart (the lead and
  // the continuation octets that could still have begun a valid sequence),
  // which a converter replaces with one U+FFFD; equal to `length` when valid.
  size_t subpart = 1;
};

// The character that starts at `pos` (< text.size()). Shortest forms only,
// no surrogates, nothing above U+10FFFF; an octet that does not start such a
// sequence is taken alone and marked invalid.
Utf8Char decodeUtf8(std::string_view text, size_t pos);

bool isValidUtf8(std::string_view text);

void appendUtf8(std::string& out, char32_t rune);

// Letters, marks, numbers, punctuation, symbols and the ASCII blank.
bool isPrintableRune(char32_t rune);
