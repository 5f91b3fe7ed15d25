/*
 * Converts strings between UTF-8 and UTF-16 and puts U+FFFD where the input is ill-formed, so
 * neither direction can report an error. Going to UTF-16, the lead octet fixes the sequence length
 * and the range of the second octet, a loop gathers the payload bits, and appendUtf16 writes the
 * code point as one or two units. Going back, surrogates are paired here and appendUtf8 produces
 * the octets.
 */
#include "platform/utf16.h"

#include "platform/utf8.h"

namespace {

constexpr char16_t kReplacement = 0xfffd;

// Above U+FFFF the 20 bits left after the subtraction are split ten and ten: U+1F600 leaves
// 0xf600, which gives 0xd83d and 0xde00.
void appendUtf16(std::u16string& out, char32_t rune) {
  if (rune < 0x10000) {
    out += static_cast<char16_t>(rune);
  } else {
    rune -= 0x10000;
    out += static_cast<char16_t>(0xd800 + (rune >> 10));
    out += static_cast<char16_t>(0xdc00 + (rune & 0x3ff));
  }
}

}  // namespace

std::u16string utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  // One unit per octet is the upper bound, since even a four-octet sequence yields only two units.
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char b0 = static_cast<unsigned char>(utf8[i]);
    if (b0 < 0x80) {
      out += static_cast<char16_t>(b0);
      ++i;
      continue;
    }
    size_t need = 0;  // continuation octets after b0
    char32_t rune = 0;
    unsigned char lo = 0x80, hi = 0xbf;  // allowed range of the second octet
    // 0xc0 and 0xc1 are excluded because they could begin only overlong forms.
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
      out += kReplacement;  // not a lead octet
      ++i;
      continue;
    }
    // Take continuation octets while they can still lead to a valid
    // sequence; a sequence cut short is one maximal subpart.
    size_t taken = 1;
    while (taken <= need && i + taken < utf8.size()) {
      const unsigned char b = static_cast<unsigned char>(utf8[i + taken]);
      if (b < (taken == 1 ? lo : 0x80) || b > (taken == 1 ? hi : 0xbf)) break;
      rune = (rune << 6) | (b & 0x3f);
      ++taken;
    }
    if (taken == need + 1) {
      appendUtf16(out, rune);
    } else {
      out += kReplacement;
    }
    i += taken;
  }
  return out;
}

std::string utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  // A lone unit needs at most three octets and a pair needs four for its two units, so this
  // capacity is enough.
  out.reserve(utf16.size() * 3);
  for (size_t i = 0; i < utf16.size(); ++i) {
    const char16_t u = utf16[i];
    if (u >= 0xd800 && u <= 0xdbff && i + 1 < utf16.size() && utf16[i + 1] >= 0xdc00 && utf16[i + 1] <= 0xdfff) {
      appendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xd800) << 10) + (utf16[i + 1] - 0xdc00));
      ++i;
    } else if (u >= 0xd800 && u <= 0xdfff) {
      appendUtf8(out, kReplacement);
    } else {
      appendUtf8(out, u);
    }
  }
  return out;
}
