/*
 * Turns pasted text or file contents into bytes by trying hex, then base64, then, for files, the
 * raw bytes. Each attempt works on a copy stripped of blanks, and a failed one leaves the text
 * untouched for the next. The base64 attempt also yields the position that the final error message
 * shows.
 */
#include "keys/sm2_value_text.h"

#include <string>

#include "text/base64.h"
#include "text/hex.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::optional<std::vector<uint8_t>> hexOf(std::string_view text) {
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  std::string digits;
  for (char c : text) {
    if (isBlank(c) || c == ':') continue;
    if (!isHexDigit(c)) return std::nullopt;
    digits += c;
  }
  // An odd number of digits is no hex, but the text may still be base64: "abc" fails here and is
  // then read as two base64 bytes.
  if (digits.empty() || digits.size() % 2 != 0) return std::nullopt;
  auto bytes = hexDecode(digits);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

bool isBase64Character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// The base64 text's bytes; else the position (from 1) of the first
// character that is not base64, 0 when the characters are but not their
// number or padding.
std::expected<std::vector<uint8_t>, size_t> base64Of(std::string_view text) {
  std::string chars;
  size_t padding = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (isBlank(c)) continue;
    if (c == '-') c = '+';
    if (c == '_') c = '/';
    if (c == '=') {
      ++padding;
      continue;
    }
    // Data after a "=" is refused as well. The position counts blanks too, since it indexes the
    // original text and not chars.
    if (padding > 0 || !isBase64Character(c)) return std::unexpected(i + 1);
    chars += c;
  }
  // Four characters hold three bytes, and a lone one left over has 6 bits, less than a byte. So 5
  // characters fail, while 6 or 7 can be completed with padding.
  if (chars.empty() || chars.size() % 4 == 1 || padding > 2) return std::unexpected(size_t{0});
  // Padding may be missing but not partial: "QQ" and "QQ==" pass, "QQ=" does not, as 2 + 1 is no
  // multiple of 4.
  if (padding > 0 && (chars.size() + padding) % 4 != 0) return std::unexpected(size_t{0});
  while (chars.size() % 4 != 0) chars += '=';
  auto bytes = base64Decode(chars);
  if (!bytes) return std::unexpected(size_t{0});
  return std::vector<uint8_t>(bytes->begin(), bytes->end());
}

// The position counts from 1 and must not be 0. Blanks, control characters and bytes beyond ASCII
// are shown as hex.
std::string shownCharacter(std::string_view text, size_t position) {
  const unsigned char c = static_cast<unsigned char>(text[position - 1]);
  if (c >= 0x21 && c < 0x7f) return std::string("'") + static_cast<char>(c) + "'";
  return "0x" + hexEncode(Bytes(&c, 1), false);
}

bool isBlankOnly(std::string_view text) {
  for (char c : text) {
    if (!isBlank(c)) return false;
  }
  return true;
}

}  // namespace

Result<DecodedValue> decodeValueText(std::string_view text) {
  if (isBlankOnly(text)) return fail("值为空", ErrorKind::invalidArgument);
  if (auto hex = hexOf(text)) return DecodedValue{std::move(*hex), ValueEncoding::hex};
  auto b64 = base64Of(text);
  if (b64) return DecodedValue{std::move(*b64), ValueEncoding::base64};
  std::string words = "既不是十六进制也不是 base64";
  if (b64.error() > 0) {
    words += " (第 " + std::to_string(b64.error()) + " 个字符 " + shownCharacter(text, b64.error()) + ")";
  } else {
    words += " (base64 的字符数或填充不对)";
  }
  return fail(std::move(words), ErrorKind::invalidArgument);
}

Result<DecodedValue> decodeValueFile(Bytes content) {
  if (content.empty()) return fail("文件为空", ErrorKind::invalidArgument);
  // The text error is dropped here, so a file of blanks alone comes back raw instead of being
  // refused.
  if (auto text = decodeValueText(asText(content))) return text;
  return DecodedValue{std::vector<uint8_t>(content.begin(), content.end()), ValueEncoding::raw};
}
