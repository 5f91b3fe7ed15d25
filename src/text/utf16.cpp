/*
 * Converts between UTF-8 and UTF-16 with decodeUtf8 and appendUtf8 doing the octet work. What
 * remains here is splitting and joining surrogate pairs, and writing U+FFFD for ill-formed input.
 */
#include "text/utf16.h"

#include "text/utf8.h"

namespace {

constexpr char16_t kReplacement = 0xfffd;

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
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    Utf8Char c = decodeUtf8(utf8, i);
    if (c.valid) {
      appendUtf16(out, c.rune);
      i += c.length;
    } else {
      out += kReplacement;  // one for each maximal subpart
      // Advancing by subpart, not length, avoids repeated replacements: 0xe2 0x82 followed by 'A'
      // gives one U+FFFD and then 'A'.
      i += c.subpart;
    }
  }
  return out;
}

std::string utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size() * 3);
  for (size_t i = 0; i < utf16.size(); ++i) {
    const char16_t u = utf16[i];
    if (u >= 0xd800 && u <= 0xdbff && i + 1 < utf16.size() && utf16[i + 1] >= 0xdc00 && utf16[i + 1] <= 0xdfff) {
      // Joins the ten low bits of each half: 0xd83d and 0xde00 give 0x10000 + 0xf400 + 0x200,
      // which is U+1F600.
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
