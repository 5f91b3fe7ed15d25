/*
 * Checks the octets of a string element against the rules of its type and returns them as text.
 * decodeString chooses the rule by the identifier octet; the alphabet tests run through allOf,
 * which accepts empty contents. Text comes back octet for octet, except that BMPString is
 * converted from UTF-16 to UTF-8.
 */
#include "der/strings.h"

#include <string_view>

#include "text/utf16.h"
#include "text/utf8.h"

namespace der {
namespace {

bool isX680PrintableChar(uint8_t c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // The view leaves out the literal's closing NUL, so a zero octet is not found and is refused.
  return std::string_view(" '()+,-./:=?").find(static_cast<char>(c)) != std::string_view::npos;
}

bool isPrintableChar(uint8_t c) { return isX680PrintableChar(c) || c == '*' || c == '&'; }

bool isNumericChar(uint8_t c) { return (c >= '0' && c <= '9') || c == ' '; }

template <class Allowed>
bool allOf(Bytes content, Allowed allowed) {
  for (uint8_t c : content) {
    if (!allowed(c)) return false;
  }
  return true;
}

std::string fromUtf16BigEndian(Bytes b) {
  std::u16string units(b.size() / 2, u'\0');
  // The high octet comes first: 4e 2d gives the unit 0x4e2d.
  for (size_t k = 0; k < units.size(); ++k) units[k] = static_cast<char16_t>(b[2 * k] << 8 | b[2 * k + 1]);
  return utf16ToUtf8(units);
}

}  // namespace

bool isIA5(Bytes content) {
  return allOf(content, [](uint8_t c) { return c < 127; });
}

bool isPrintableString(Bytes content) { return allOf(content, isX680PrintableChar); }

Result<std::string> decodeString(uint8_t tag, Bytes content) {
  const std::string text(asText(content));
  switch (tag) {
    case kUtf8String:
      if (!isValidUtf8(text)) return fail("invalid UTF-8 string");
      return text;
    case kPrintableString:
      if (!allOf(content, isPrintableChar)) return fail("invalid PrintableString");
      return text;
    case kNumericString:
      if (!allOf(content, isNumericChar)) return fail("invalid NumericString");
      return text;
    case kIA5String:
      if (!isIA5(content)) return fail("invalid IA5String");
      return text;
    case kT61String:
      return text;
    case kBmpString: {
      if (content.size() % 2 != 0) return fail("invalid BMPString");
      Bytes units = content;
      // The size is even here, so the last two octets are one whole unit. Only one NUL is dropped:
      // 00 41 00 00 gives "A".
      if (units.size() >= 2 && units[units.size() - 2] == 0 && units[units.size() - 1] == 0) {
        units = units.first(units.size() - 2);
      }
      return fromUtf16BigEndian(units);
    }
    default:
      return fail("unsupported string type: " + std::to_string(tag));
  }
}

}  // namespace der
