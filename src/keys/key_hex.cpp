/*
 * Reads SM2 keys typed as hex text. Both readers pass the text through normaliseHexText, decode
 * the digits and go by the number of bytes: point lengths end in pointOfBytes, and in readKeyHex
 * the other lengths become a private scalar. Since the text may be a secret, normaliseHexText
 * wipes the digits it gathered when it refuses them, and readKeyHex wipes them once they are
 * decoded.
 */
#include "keys/key_hex.h"

#include <utility>

#include "base/secure_bytes.h"
#include "text/hex.h"

namespace {

// Typed SM2 points: compressed, bare X || Y, uncompressed.
constexpr size_t kCompressedBytes = 33;
constexpr size_t kBareBytes = 64;
constexpr size_t kUncompressedBytes = 65;

std::unexpected<Error> malformedKey(std::string message) {
  return fail(std::move(message), ErrorKind::malformedPublicKey);
}

// What normaliseHexText drops between digits.
bool isSeparator(char c) { return c == ' ' || c == '\t' || c == ':' || c == '\n' || c == '\r'; }

std::string hexByte(uint8_t v) { return hexEncode(Bytes(&v, 1), false); }

std::string invalidCharacter(unsigned char c) {
  // A space never gets here, since isSeparator takes it, so the printable range starts at 0x21.
  if (c >= 0x21 && c < 0x7f) return std::string("无效的字符 '") + static_cast<char>(c) + "'";
  return "无效的字节 0x" + hexByte(c);
}

// The typed point's bytes, or the reason they are no point of the SM2 curve.
Result<ECPublicKey> pointOfBytes(Bytes b) {
  if (b.size() == kCompressedBytes) {
    if (b[0] != 0x02 && b[0] != 0x03) return malformedKey("33 字节的公钥以 02 或 03 开头，而不是 " + hexByte(b[0]));
    auto point = decodePoint(Curve::SM2, b);
    if (!point) return malformedKey("SM2 曲线上没有以此为 X 坐标的点");
    return std::move(*point);
  }
  if (b.size() == kUncompressedBytes && b[0] != 0x04) {
    const bool hybrid = b[0] == 0x06 || b[0] == 0x07;
    return malformedKey("65 字节的公钥以 04 开头，而不是 " + hexByte(b[0]) + (hybrid ? " (06 和 07 是混合形式，不支持)" : ""));
  }
  if (b.size() != kUncompressedBytes && b.size() != kBareBytes) {
    return malformedKey("十六进制公钥是 33、64 或 65 字节，而不是 " + std::to_string(b.size()) + " 字节");
  }
  // For 65 bytes this drops the leading 04, checked above; for 64 it is the whole input.
  const Bytes xy = b.last(kBareBytes);
  if (auto point = decodeBarePoint(Curve::SM2, xy)) return std::move(*point);
  // A second decode only to give a more exact message: the point is refused either way.
  if (decodeBarePoint(Curve::P256, xy)) {
    return malformedKey("该点不在 SM2 曲线上 (它在 P-256 曲线上；这里只接受 SM2 曲线的点)");
  }
  return malformedKey("该点不在 SM2 曲线上");
}

// 64 and 65 bytes, and 33 bytes not led by a zero byte, are typed points.
bool isPointLength(Bytes b) {
  // The size is tested before b[0] is read. 33 bytes led by 00 can be a 32-byte scalar with a zero
  // byte in front, so they are left to the scalar branch.
  return b.size() == kBareBytes || b.size() == kUncompressedBytes || (b.size() == kCompressedBytes && b[0] != 0x00);
}

}  // namespace

Result<std::string> normaliseHexText(std::string_view text) {
  std::string digits;
  // Enough for all digits, so the string does not reallocate and leave copies of a secret in freed
  // memory.
  digits.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (isSeparator(c)) continue;
    // A prefix counts only at the start or after a separator: in "0x0x12" the first is dropped,
    // but the second 0 follows an x, is kept as a digit, and its x is then refused.
    if (digits.empty() && c == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        (i == 0 || isSeparator(text[i - 1]))) {
      ++i;  // the prefix
      continue;
    }
    if (!isHexDigit(c)) {
      wipeString(digits);
      return fail(invalidCharacter(static_cast<unsigned char>(c)), ErrorKind::invalidArgument);
    }
    digits += c;
  }
  if (digits.empty()) return fail("没有十六进制数字", ErrorKind::invalidArgument);
  if (digits.size() % 2 != 0) {
    const size_t count = digits.size();
    wipeString(digits);
    return fail("十六进制数字的个数为奇数 (" + std::to_string(count) + ")", ErrorKind::invalidArgument);
  }
  return digits;
}

Result<ECPublicKey> readPublicKeyHex(std::string_view text) {
  auto digits = normaliseHexText(text);
  if (!digits) return malformedKey(std::move(digits.error().message));
  auto bytes = hexDecode(*digits);
  if (!bytes) return malformedKey(std::move(bytes.error().message));  // normalised: never
  return pointOfBytes(*bytes);
}

Result<HexKey> readKeyHex(std::string_view text) {
  auto digits = normaliseHexText(text);
  if (!digits) return fail(wrap("无效的十六进制密钥", digits.error()));
  auto bytes = hexDecode<SecureBytes>(*digits);
  // Wiped before the result is checked, so both outcomes leave no digits behind.
  wipeString(*digits);
  if (!bytes) return fail(wrap("无效的十六进制密钥", bytes.error()));  // normalised: never
  if (isPointLength(*bytes)) {
    auto point = pointOfBytes(*bytes);
    if (!point) return fail(wrap("无效的十六进制公钥", point.error()));
    return HexKey(std::move(*point));
  }
  auto key = privateKeyFromScalar(Curve::SM2, BigInt::fromUnsigned(*bytes));
  if (!key) return fail(wrap("无效的十六进制私钥", Error{key.error().message, ErrorKind::invalidArgument}));
  return HexKey(std::move(*key));
}
