#include "keys/sm2_container.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "crypto/ciphers.h"
#include "der/reader.h"
#include "crypto/digests.h"
#include "der/encoding.h"
#include "os/files.h"
#include "der/pem.h"
#include "crypto/secure_bytes.h"
#include "text/utf8.h"

namespace {

constexpr std::string_view kSM2DataContentType = "1.2.156.10197.6.1.4.2.1";
constexpr std::string_view kSM4 = "1.2.156.10197.1.104";
constexpr std::string_view kSM4CBC = "1.2.156.10197.1.104.2";

// The decoded layout; spans point into the container bytes.
struct Layout {
  std::string keyContentType;
  std::string algorithm;
  std::span<const uint8_t> ciphertext;
  std::string certificateContentType;
  std::span<const uint8_t> certificate;
};

template <class T>
std::optional<Error> asn1(const der::Parsed<T>& r) {
  if (r) return std::nullopt;
  return Error{der::asn1Message(r.error())};
}

Result<Layout> decodeLayout(std::span<const uint8_t> bytes) {
  Layout l;
  der::Reader input(bytes);
  auto outer = input.read(der::kSequence);
  if (auto e = asn1(outer)) return std::unexpected(*e);
  auto version = outer->readInt64();  // required, not interpreted
  if (auto e = asn1(version)) return std::unexpected(*e);

  auto key = outer->read(der::kSequence);
  if (auto e = asn1(key)) return std::unexpected(*e);
  auto keyType = key->readOid();
  if (auto e = asn1(keyType)) return std::unexpected(*e);
  auto algorithm = key->readOid();
  if (auto e = asn1(algorithm)) return std::unexpected(*e);
  auto content = key->readElement();  // any tag; its contents are the ciphertext
  if (auto e = asn1(content)) return std::unexpected(*e);

  auto cert = outer->read(der::kSequence);
  if (auto e = asn1(cert)) return std::unexpected(*e);
  auto certType = cert->readOid();
  if (auto e = asn1(certType)) return std::unexpected(*e);
  auto certBytes = cert->readOctetString();
  if (auto e = asn1(certBytes)) return std::unexpected(*e);

  l.keyContentType = *keyType;
  l.algorithm = *algorithm;
  l.ciphertext = content->content;
  l.certificateContentType = *certType;
  l.certificate = *certBytes;
  return l;
}

constexpr const char* kNotWholeBlocks = "padding: src length is not multiple of block size";

// Strict PKCS#7 unpadding with 16-byte blocks.
Result<size_t> unpaddedLength(const SecureBytes& plain) {
  auto length = pkcs7Unpad(plain, 16);
  if (length) return *length;
  switch (length.error()) {
    case PaddingFault::notWholeBlocks: return fail(kNotWholeBlocks);
    case PaddingFault::badLength: return fail("padding: invalid padding byte/length");
    case PaddingFault::inconsistent: break;
  }
  return fail("padding: inconsistent padding bytes");
}

bool isUnicodeSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000;
}

// The first character's length if it is white space, else 0.
size_t leadingSpace(std::string_view s) {
  if (s.empty()) return 0;
  Utf8Char c = decodeUtf8(s, 0);
  return c.valid && isUnicodeSpace(c.rune) ? c.length : 0;
}

// The last character's length if it is white space, else 0.
size_t trailingSpace(std::string_view s) {
  for (size_t n = 1; n <= 4 && n <= s.size(); ++n) {
    Utf8Char c = decodeUtf8(s, s.size() - n);
    if (c.valid && c.length == n) return isUnicodeSpace(c.rune) ? n : 0;
  }
  return 0;
}

// Base64 text: line breaks removed, white space trimmed, then decoded.
std::optional<std::vector<uint8_t>> base64Text(const std::vector<uint8_t>& file) {
  std::string text;
  text.reserve(file.size());
  for (uint8_t c : file) {
    if (c != '\n' && c != '\r') text += static_cast<char>(c);
  }
  std::string_view v = text;
  while (size_t n = leadingSpace(v)) v.remove_prefix(n);
  while (size_t n = trailingSpace(v)) v.remove_suffix(n);
  return base64Decode(v);
}

}  // namespace

Result<SM2Container> openSM2Container(std::span<const uint8_t> password, std::span<const uint8_t> container) {
  auto layout = decodeLayout(container);
  if (!layout) return std::unexpected(layout.error());
  if (layout->certificateContentType != kSM2DataContentType) {
    return fail("cfca: unsupported content type oid <" + layout->certificateContentType + ">");
  }
  if (layout->keyContentType != kSM2DataContentType) {
    return fail("cfca: unsupported content type oid <" + layout->keyContentType + ">");
  }
  if (layout->algorithm != kSM4 && layout->algorithm != kSM4CBC) {
    return fail("cfca: unsupported algorithm <" + layout->algorithm + ">");
  }

  const auto& ct = layout->ciphertext;
  if (ct.empty() || ct.size() % 16 != 0) return fail(kNotWholeBlocks);

  // K = SM3(password || 00000001); IV = K[0..16), SM4 key = K[16..32).
  SecureBytes z(password.begin(), password.end());
  z.insert(z.end(), {0x00, 0x00, 0x00, 0x01});
  std::array<uint8_t, 32> k = sm3(z);
  auto plain = cbcDecrypt(BlockCipher::sm4, std::span<const uint8_t>(k.data() + 16, 16),
                          std::span<const uint8_t>(k.data(), 16), ct);
  secureWipe(k.data(), k.size());
  if (!plain) return fail(kNotWholeBlocks);
  auto length = unpaddedLength(*plain);
  if (!length) return std::unexpected(length.error());

  SM2Container out;
  out.key.d = BigInt::fromUnsigned(std::span<const uint8_t>(plain->data(), *length));
  out.key.d.markSecret();
  out.key.publicKey = multiplyBase(Curve::SM2, out.key.d);

  auto cert = decodeCertificate(layout->certificate);
  if (!cert) return std::unexpected(cert.error());
  const auto* certKey = std::get_if<ECPublicKey>(&cert->publicKey);
  if (certKey == nullptr || !(*certKey == out.key.publicKey)) {
    return fail("cfca: public key and private key do not match");
  }
  out.certificate = std::move(*cert);
  return out;
}

std::vector<uint8_t> containerBytes(std::vector<uint8_t> file) {
  if (auto pem = firstPemBlock(file)) return std::move(*pem);
  if (auto text = base64Text(file)) return std::move(*text);
  return file;
}

Result<SM2Container> parseSM2File(const std::string& filePath, const std::string& password) {
  auto file = readWholeFile(filePath);
  if (!file) return std::unexpected(wrap("读取文件失败", file.error()));
  std::vector<uint8_t> bytes = containerBytes(std::move(*file));
  SecureBytes pass(password.begin(), password.end());
  auto opened = openSM2Container(pass, bytes);
  if (!opened) return std::unexpected(wrap("解析SM2文件失败", opened.error()));
  return opened;
}
