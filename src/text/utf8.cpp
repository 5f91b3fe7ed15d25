/*
 * Decodes, validates and encodes UTF-8. decodeUtf8 examines one sequence at a position and returns
 * its result by value, with no state between calls; a caller walks a string by adding the returned
 * length, which is at least 1, so the walk always advances.
 */
#include "text/utf8.h"

Utf8Char decodeUtf8(std::string_view text, size_t pos) {
  auto at = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char b0 = at(pos);
  if (b0 < 0x80) return {b0, 1, true, 1};
  size_t need = 0;
  char32_t rune = 0;
  unsigned char lo = 0x80, hi = 0xbf;  // allowed range of the second octet
  if (b0 >= 0xc2 && b0 <= 0xdf) {
    need = 1;
    rune = b0 & 0x1f;
  } else if (b0 >= 0xe0 && b0 <= 0xef) {
    need = 2;
    rune = b0 & 0x0f;
    if (b0 == 0xe0) lo = 0xa0;  // no overlong forms
    if (b0 == 0xed) hi = 0x9f;  // no surrogates
  } else if (b0 >= 0xf0 && b0 <= 0xf4) {
    need = 3;
    rune = b0 & 0x07;
    if (b0 == 0xf0) lo = 0x90;
    if (b0 == 0xf4) hi = 0x8f;  // nothing above U+10FFFF
  } else {
    return {0, 1, false, 1};  // not a lead octet
  }
  size_t taken = 1;
  while (taken <= need && pos + taken < text.size()) {
    const unsigned char b = at(pos + taken);
    // Only the second octet has the narrowed range, which is enough to exclude overlong forms,
    // surrogates and values above U+10FFFF.
    if (b < (taken == 1 ? lo : 0x80) || b > (taken == 1 ? hi : 0xbf)) break;
    // Each octet adds six bits: 0xe2 0x82 0xac goes 0x2, 0x82, 0x20ac.
    rune = (rune << 6) | (b & 0x3f);
    ++taken;
  }
  if (taken == need + 1) return {rune, taken, true, taken};
  // length stays 1 so that callers can show every octet, while taken tells a converter how many to
  // replace at once.
  return {0, 1, false, taken};
}

bool isValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    Utf8Char c = decodeUtf8(text, i);
    if (!c.valid) return false;
    i += c.length;
  }
  return true;
}

// The value is not checked here, so callers must pass a valid code point; the size of the value
// alone picks one to four octets.
void appendUtf8(std::string& out, char32_t r) {
  if (r < 0x80) {
    out += static_cast<char>(r);
  } else if (r < 0x800) {
    out += static_cast<char>(0xc0 | (r >> 6));
    out += static_cast<char>(0x80 | (r & 0x3f));
  } else if (r < 0x10000) {
    out += static_cast<char>(0xe0 | (r >> 12));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (r & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (r >> 18));
    out += static_cast<char>(0x80 | ((r >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (r & 0x3f));
  }
}
