/*
 * Encodes bytes as hex digits and checks that text is well-formed hex before it is decoded.
 * checkHex settles both the characters and the length, so the hexDecode template can combine digit
 * values without testing for -1.
 */
#include "text/hex.h"

int hexDigitValue(char ch) {
  const unsigned char c = static_cast<unsigned char>(ch);
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string hexEncode(Bytes bytes, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  out.resize(bytes.size() * 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    out[2 * i] = digits[bytes[i] >> 4];
    out[2 * i + 1] = digits[bytes[i] & 0xf];
  }
  return out;
}

namespace {

std::string invalidByteMessage(unsigned char c) {
  static const char* digits = "0123456789ABCDEF";
  std::string m = "hex: invalid byte: U+00";
  m += digits[c >> 4];
  m += digits[c & 0xf];
  // The character itself is shown only when it is printable ASCII; other octets appear by number
  // alone, which keeps control characters out of the message.
  if (c >= 0x20 && c < 0x7f) {
    m += " '";
    m += static_cast<char>(c);
    m += '\'';
  }
  return m;
}

}  // namespace

Result<void> checkHex(std::string_view text) {
  // Digits are checked before the length, so "abx" reports the 'x' and not the odd length.
  for (char c : text) {
    if (!isHexDigit(c)) return fail(invalidByteMessage(static_cast<unsigned char>(c)), ErrorKind::invalidArgument);
  }
  if (text.size() % 2 != 0) return fail("hex: odd length hex string", ErrorKind::invalidArgument);
  return {};
}
