/*
 * Turns key material from a file or typed as hex into a checked elliptic-curve point or scalar
 * bytes. A file goes through spkiBytes to plain DER, is parsed as a SubjectPublicKeyInfo, and has
 * its point brought to uncompressed form before decodePublicKey judges it. Typed text goes through
 * normaliseHexText first, whether it is a public key or a scalar, so both accept the same
 * spellings. Because that text may be a private scalar, the paths that can carry one wipe the
 * digits before they return.
 */
#include "keys/public_key_input.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "der/algorithm_identifier.h"
#include "der/oids.h"
#include "der/reader.h"
#include "text/hex.h"
#include "x509/public_key.h"

namespace {

constexpr std::string_view kPublicKeyLabel = "PUBLIC KEY";

// Typed SM2 points: compressed, bare X || Y, uncompressed.
constexpr size_t kCompressedBytes = 33;
constexpr size_t kBareBytes = 64;
constexpr size_t kUncompressedBytes = 65;

std::unexpected<Error> malformedKey(std::string message) {
  return fail(std::move(message), ErrorKind::malformedPublicKey);
}

// The SubjectPublicKeyInfo's DER: its PUBLIC KEY block, or what decodeFile
// finds in a file without PEM blocks.
Result<DecodedFile> spkiBytes(Bytes file) {
  PemBlocks pem = pemBlocks(file, kMaxPublicKeyPemBlocks);
  // Only a file with no PEM block at all goes to decodeFile. One that has blocks, but none with
  // the right label, is refused below instead of being tried as base64 or DER.
  if (pem.blocks.empty()) return decodeFile(std::vector<uint8_t>(file.begin(), file.end()), true);
  for (PemBlock& block : pem.blocks) {
    if (block.label == kPublicKeyLabel) return DecodedFile{std::move(block.body), FileForm::pem, std::move(block.label)};
  }
  return fail("spki: no PUBLIC KEY block among the PEM blocks", ErrorKind::notFound);
}

// The names of key algorithms that are not elliptic-curve keys of a curve
// this program knows, for the wrong-kind message.
std::optional<std::string_view> otherKindName(std::string_view oid) {
  // Plain RSA is missing from this list because readSubjectPublicKeyInfo decodes such a key first,
  // to report its size.
  if (oid == oids::kRsaPss) return "an RSA-PSS";
  if (oid == oids::kEd25519) return "an Ed25519";
  if (oid == oids::kEd448) return "an Ed448";
  if (oid == oids::kX25519) return "an X25519";
  if (oid == oids::kX448) return "an X448";
  if (oid == oids::kDsa) return "a DSA";
  if (oid == oids::kSm9 || oid == oids::kSm9Sign || oid == oids::kSm9Encrypt) return "an SM9";
  return std::nullopt;
}

std::unexpected<Error> notElliptic(std::string_view article) {
  return fail("spki: " + std::string(article) + " public key, not an elliptic-curve key", ErrorKind::wrongKeyType);
}

bool isCompressed(Bytes octets) { return !octets.empty() && (octets[0] == 0x02 || octets[0] == 0x03); }

// Hex text: what normaliseHexText drops between digits.
bool isSeparator(char c) { return c == ' ' || c == '\t' || c == ':' || c == '\n' || c == '\r'; }

std::string invalidCharacter(unsigned char c) {
  // Printable characters are shown as they are. Others, such as control bytes and bytes from 0x7f
  // up, are spelled as two hex digits, so the message stays readable: 0x1b appears as 0x1b.
  if (c >= 0x21 && c < 0x7f) return std::string("key: invalid character '") + static_cast<char>(c) + "' in hex text";
  static constexpr char kDigits[] = "0123456789abcdef";
  return std::string("key: invalid byte 0x") + kDigits[c >> 4] + kDigits[c & 0xf] + " in hex text";
}

// The typed point's bytes, or the reason they are no point of the SM2 curve.
Result<ECPublicKey> pointOfBytes(Bytes b) {
  // The length is judged first and the first byte second, so each message can name the exact
  // mismatch. A bare 64-byte point has no prefix, and its first byte may have any value.
  const auto hexByte = [](uint8_t v) { return hexEncode(Bytes(&v, 1), false); };
  if (b.size() == kCompressedBytes) {
    if (b[0] != 0x02 && b[0] != 0x03) return malformedKey("key: a 33-byte point starts with 02 or 03, not " + hexByte(b[0]));
    auto point = decompressPoint(Curve::SM2, b[0], b.subspan(1));
    if (!point) return malformedKey("key: no point of the SM2 curve has this X coordinate");
    return std::move(*point);
  }
  if (b.size() == kUncompressedBytes && b[0] != 0x04) {
    return malformedKey("key: a 65-byte point starts with 04, not " + hexByte(b[0]));
  }
  if (b.size() != kUncompressedBytes && b.size() != kBareBytes) {
    return malformedKey("key: a public key in hex is 33, 64 or 65 bytes, not " + std::to_string(b.size()));
  }
  // Taking the last 64 bytes serves both remaining lengths: it drops the 04 from a 65-byte point
  // and keeps all of a 64-byte one.
  const Bytes xy = b.last(kBareBytes);
  ECPublicKey key{Curve::SM2, BigInt::fromUnsigned(xy.first(32)), BigInt::fromUnsigned(xy.last(32))};
  // Any 64 bytes can be read as two numbers, so this test is what separates a point from arbitrary
  // data.
  if (!isOnCurve(Curve::SM2, key.x, key.y)) return malformedKey("key: the point is not on the SM2 curve");
  return key;
}

}  // namespace

std::optional<ECPublicKey> decodePoint(Curve curve, Bytes octets) {
  // The curve's width fixes the two accepted lengths: with 32-byte coordinates they are 33 and 65
  // bytes, and a 64-byte bare point, which pointOfBytes takes, is refused here.
  const size_t width = coordinateBytes(curve);
  if (octets.empty()) return std::nullopt;
  if (octets.size() == 1 + width) return decompressPoint(curve, octets[0], octets.subspan(1));
  if (octets.size() != 1 + 2 * width || octets[0] != 0x04) return std::nullopt;
  ECPublicKey key{curve, BigInt::fromUnsigned(octets.subspan(1, width)), BigInt::fromUnsigned(octets.subspan(1 + width))};
  if (!isOnCurve(curve, key.x, key.y)) return std::nullopt;
  return key;
}

Result<SubjectPublicKey> readSubjectPublicKeyInfo(Bytes file) {
  auto decoded = spkiBytes(file);
  if (!decoded) return std::unexpected(std::move(decoded.error()));

  der::Status status;
  der::Reader in(decoded->der, status);
  der::Reader spki = in.enter(der::kSequence);
  // Bytes after the outer SEQUENCE, or after the BIT STRING inside it, are an error, so a file
  // with something appended does not pass as a key.
  in.expectEnd();
  const der::AlgorithmIdentifier algorithm = der::readAlgorithmIdentifier(spki);
  const der::BitString bits = spki.bitString();
  spki.expectEnd();
  // Tested only while the status is good, so that an earlier reading error keeps its own message.
  // A point is made of whole bytes, so unused bits cannot belong to one.
  if (status.ok() && bits.unusedBits != 0) status.refuse("the key's BIT STRING has unused bits");
  if (status.failed()) return malformedKey("spki: malformed SubjectPublicKeyInfo: " + status.message());

  SubjectPublicKey out;
  out.form = decoded->form;
  const std::string& oid = algorithm.oid;
  // A copy, because a compressed point is replaced by its longer form below.
  std::vector<uint8_t> octets(bits.bytes.begin(), bits.bytes.end());
  if (oid == oids::kEcPublicKey || oid == oids::kSm2) {
    const auto named = der::parametersOid(algorithm.parameters);
    const auto curve = named ? curveByOid(*named) : std::nullopt;
    // Only a named but unknown curve under the general EC algorithm is refused here. Missing
    // parameters, or an unknown curve under the SM2 OID, go on to decodePublicKey, which words
    // those errors.
    if (named && !curve && oid == oids::kEcPublicKey) {
      return fail("spki: unsupported elliptic curve " + *named, ErrorKind::unsupported);
    }
    // A compressed point that does not decompress is left unchanged, and decodePublicKey then
    // reports it.
    if (curve && isCompressed(octets)) {
      // decodePublicKey takes uncompressed points: a compressed one that
      // decompresses is given to it in that form.
      if (auto point = decodePoint(*curve, octets)) {
        // On a curve with 32-byte coordinates, 33 bytes become 65. The flag is set here because
        // the new octets no longer show how the point was written.
        octets = uncompressedPoint(*point, coordinateBytes(*curve));
        out.compressed = true;
      }
    }
  } else if (auto name = otherKindName(oid)) {
    return notElliptic(*name);
  } else if (oid != oids::kRsaEncryption) {
    return fail("spki: unknown public key algorithm " + oid, ErrorKind::unsupported);
  }

  auto key = decodePublicKey(oid, algorithm.parameters, octets);
  if (!key) return fail(std::move(key.error()).within(ErrorKind::malformedPublicKey));
  // An RSA key is decoded only to be refused with its modulus length in the message; an RSA key
  // that does not decode gets the malformed-key error above instead.
  if (const auto* rsa = std::get_if<RSAPublicKey>(&*key)) {
    return fail("spki: an RSA public key (" + std::to_string(rsa->n.bitLength()) + " bits), not an elliptic-curve key",
                ErrorKind::wrongKeyType);
  }
  const auto* ec = std::get_if<ECPublicKey>(&*key);
  if (!ec) return fail("spki: unknown public key algorithm " + oid, ErrorKind::unsupported);
  out.key = *ec;
  return out;
}

Result<std::string> normaliseHexText(std::string_view text) {
  std::string digits;
  // Since digits cannot outgrow text, appending never reallocates, and no earlier buffer with
  // digits is left behind where wipeString would not reach it.
  digits.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (isSeparator(c)) continue;
    // The prefix must follow the start of the text or a separator, and no digit may have been kept
    // yet. In "0x0x12" the second 0 follows an x, so it is kept as a digit and the x after it is
    // refused.
    if (digits.empty() && c == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        (i == 0 || isSeparator(text[i - 1]))) {
      ++i;  // the prefix
      continue;
    }
    if (!isHexDigit(c)) {
      // The digits gathered so far may be part of a private scalar, so they are wiped before the
      // error leaves.
      wipeString(digits);
      return fail(invalidCharacter(static_cast<unsigned char>(c)), ErrorKind::invalidArgument);
    }
    digits += c;
  }
  if (digits.empty()) return fail("key: no hex digits", ErrorKind::invalidArgument);
  if (digits.size() % 2 != 0) {
    // The count is taken before the wipe because the message still needs it.
    const size_t count = digits.size();
    wipeString(digits);
    return fail("key: odd number of hex digits (" + std::to_string(count) + ")", ErrorKind::invalidArgument);
  }
  return digits;
}

Result<ECPublicKey> readPublicKeyHex(std::string_view text) {
  auto digits = normaliseHexText(text);
  // Rewraps the message under malformedPublicKey, since normaliseHexText reports invalidArgument.
  if (!digits) return malformedKey(std::move(digits.error().message));
  auto bytes = hexDecode(*digits);
  if (!bytes) return malformedKey(std::move(bytes.error().message));  // normalised: never
  return pointOfBytes(*bytes);
}

KeyHexKind classifyKeyHex(std::string_view text) {
  auto digits = normaliseHexText(text);
  if (!digits) return KeyHexKind::invalid;
  // The text may turn out to be a scalar, so its bytes go into SecureBytes, and the digits are
  // wiped before the result is tested, which covers both outcomes.
  auto bytes = hexDecode<SecureBytes>(*digits);
  wipeString(*digits);
  if (!bytes) return KeyHexKind::invalid;  // normalised: never
  const size_t n = bytes->size();
  if (n == kCompressedBytes || n == kBareBytes || n == kUncompressedBytes) {
    // A failure here is not an error: 33 bytes starting with 05 are no point, so they fall through
    // and count as a scalar.
    if (pointOfBytes(*bytes)) return KeyHexKind::publicKey;
  }
  return KeyHexKind::privateScalar;
}

Result<SecureBytes> readScalarHex(std::string_view text) {
  auto digits = normaliseHexText(text);
  if (!digits) return std::unexpected(std::move(digits.error()));
  auto bytes = hexDecode<SecureBytes>(*digits);
  // Wiped before the return whether or not decoding worked. The number of bytes is not checked
  // here, so a caller that needs a fixed length has to test it.
  wipeString(*digits);
  return bytes;
}
