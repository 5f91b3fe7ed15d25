/*
 * Parses an SM2 enveloped key and unwraps the private key in it, as two separate steps. Reading
 * needs no key: it decodes the file, walks the DER, then checks lengths and points before it fills
 * an EnvelopedKey. Opening goes from the SM2 ciphertext to an SM4 key, from that to the private
 * key field, and from the field to a scalar whose point must equal the enclosed public key.
 * Opening checks again what it relies on, since its argument can be any EnvelopedKey.
 */
#include "keys/enveloped_key.h"

#include <algorithm>
#include <utility>

#include "crypto/ciphers.h"
#include "base/secure_bytes.h"
#include "crypto/sm2.h"
#include "der/algorithm_identifier.h"
#include "der/oids.h"
#include "der/reader.h"

namespace {

constexpr size_t kHashBytes = 32;
constexpr size_t kSm4KeyBytes = 16;
constexpr size_t kUncompressedBytes = 65;

std::unexpected<Error> malformed(std::string message) {
  return fail(std::move(message), ErrorKind::malformedEnvelope);
}

std::vector<uint8_t> copyOf(Bytes b) { return {b.begin(), b.end()}; }

std::string wrongScalarLength(size_t n) {
  return "数字信封: 加密的私钥是 " + std::to_string(n) + " 字节，应为 32 或 64 字节";
}

bool isScalarLength(size_t n) { return n == kEnvelopeScalarBytes || n == kEnvelopeScalarFieldBytes; }

// The structure's fields as the grammar has them; their meaning is checked
// after.
struct Fields {
  der::AlgorithmIdentifier algorithm;
  SM2Cipher cipher;
  der::BitString publicKey;
  der::BitString privateKey;
};

// Reports nothing itself: failures collect in the status behind the reader, so the caller must
// test that before it uses any field. The expectEnd calls refuse extra elements at each level, and
// bytes after the envelope.
Fields readFields(der::Reader& in) {
  Fields f;
  der::Reader envelope = in.enter(der::kSequence);
  in.expectEnd();
  der::Reader algorithm = envelope.enter(der::kSequence);
  f.algorithm = der::readAlgorithmIdentifierContents(algorithm);
  algorithm.expectEnd();
  der::Reader cipher = envelope.enter(der::kSequence);
  // DER integers are signed. Read as unsigned, a negative coordinate would pass for a large
  // positive one.
  f.cipher.x = BigInt::fromSigned(cipher.integer());
  f.cipher.y = BigInt::fromSigned(cipher.integer());
  f.cipher.hash = copyOf(cipher.octetString());
  f.cipher.cipherText = copyOf(cipher.octetString());
  cipher.expectEnd();
  f.publicKey = envelope.bitString();
  f.privateKey = envelope.bitString();
  envelope.expectEnd();
  return f;
}

// The public key field: 04 || X || Y on the SM2 curve.
std::optional<ECPublicKey> enclosedPublicKey(const der::BitString& bits) {
  // The size is tested before the first byte is looked at, so an empty bit string is refused
  // without being indexed.
  if (bits.unusedBits != 0 || bits.bytes.size() != kUncompressedBytes || bits.bytes[0] != 0x04) return std::nullopt;
  return decodePoint(Curve::SM2, bits.bytes);
}

bool isSm4(std::string_view oid) { return oid == oids::kSm4 || oid == oids::kSm4Ecb; }

// A NULL element, as some writers put for "no parameters".
bool isNull(Bytes encoding) { return encoding.size() == 2 && encoding[0] == der::kNull && encoding[1] == 0; }

}  // namespace

Result<EnvelopedKey> readEnvelopedKey(Bytes file) {
  const DecodedFile decoded = decodeFile(SecureBytes(file.begin(), file.end()), true);
  der::Status status;
  der::Reader in(decoded.der, status);
  Fields f = readFields(in);
  // One test covers the whole walk, and it has to come before the checks below, which would
  // otherwise judge fields that were never read.
  if (status.failed()) return malformed("数字信封: SM2EnvelopedKey 结构有误: " + status.message());

  const SM2Cipher& c = f.cipher;
  if (!isOnCurve(Curve::SM2, c.x, c.y)) return malformed("数字信封: SM2 密文的点不在 SM2 曲线上");
  if (c.hash.size() != kHashBytes) {
    return malformed("数字信封: SM2 密文的杂凑值是 " + std::to_string(c.hash.size()) + " 字节，应为 32 字节");
  }
  if (c.cipherText.empty()) return malformed("数字信封: SM2 密文为空");
  if (c.cipherText.size() > kMaxEnvelopeSymmetricKeyBytes) {
    return malformed("数字信封: SM2 密文超过 " + std::to_string(kMaxEnvelopeSymmetricKeyBytes) + " 字节");
  }
  const auto publicKey = enclosedPublicKey(f.publicKey);
  if (!publicKey) return malformed("数字信封: 其中的公钥不是 SM2 曲线上的未压缩点");
  const size_t n = f.privateKey.bytes.size();
  if (f.privateKey.unusedBits != 0) return malformed("数字信封: 加密私钥的 BIT STRING 有未用的位");
  if (!isScalarLength(n)) return malformed(wrongScalarLength(n));

  EnvelopedKey out;
  out.symmetricAlgorithm = std::move(f.algorithm.oid);
  // Empty can stand for "absent" because a present element has at least its tag and length bytes.
  if (f.algorithm.parameters) out.symmetricParameters = copyOf(f.algorithm.parameters->encoding);
  // `c` refers to f.cipher, so it must not be used after this move.
  out.symmetricKey = std::move(f.cipher);
  out.publicKey = *publicKey;
  out.encryptedPrivateKey = copyOf(f.privateKey.bytes);
  out.form = decoded.form;
  return out;
}

Result<ECPrivateKey> openEnvelopedKey(const EnvelopedKey& envelope, const ECPrivateKey& signingKey) {
  if (signingKey.curve() != Curve::SM2) {
    return fail("数字信封: 签名私钥不是 SM2 密钥", ErrorKind::wrongKeyType);
  }
  if (!isSm4(envelope.symmetricAlgorithm)) {
    return fail("数字信封: 不支持的对称算法 (OID: " + envelope.symmetricAlgorithm + ")",
                ErrorKind::unsupported);
  }
  if (!envelope.symmetricParameters.empty() && !isNull(envelope.symmetricParameters)) {
    return malformed("数字信封: ECB 模式的 SM4 不带参数");
  }
  const size_t fieldBytes = envelope.encryptedPrivateKey.size();
  // Besides refusing odd sizes, this keeps the subtraction for the padding below from wrapping: it
  // gives 0 for 32 bytes and 32 for 64.
  if (!isScalarLength(fieldBytes)) return malformed(wrongScalarLength(fieldBytes));

  const SM2Cipher& c = envelope.symmetricKey;
  auto symmetricKey = sm2Decrypt(signingKey, SM2Ciphertext{c.x, c.y, c.hash, c.cipherText});
  if (!symmetricKey) {
    // A wrong key and a damaged envelope look alike here, so both give keyMismatch; the other
    // faults lie in the ciphertext's own form and fall through to malformedEnvelope.
    switch (symmetricKey.error()) {
      case SM2DecryptFault::wrongKey:
      case SM2DecryptFault::hashMismatch:
        return fail("数字信封: 此签名私钥解不开这个信封：信封是为另一个密钥封装的，或已损坏",
                    ErrorKind::keyMismatch);
      case SM2DecryptFault::wrongLength:
      case SM2DecryptFault::tooLong:
      case SM2DecryptFault::pointNotOnCurve:
      case SM2DecryptFault::zeroMask: break;
    }
    return malformed("数字信封: SM2 密文有误");
  }
  // SM2 plaintext is as long as its C2, and the reader lets through 1 to 64 bytes, so a key of the
  // wrong size can get this far.
  if (symmetricKey->size() != kSm4KeyBytes) {
    return malformed("数字信封: 对称密钥是 " + std::to_string(symmetricKey->size()) + " 字节，SM4 的密钥是 16 字节");
  }

  auto field = ecbDecrypt(BlockCipher::sm4, *symmetricKey, envelope.encryptedPrivateKey);
  if (!field) return malformed(wrongScalarLength(fieldBytes));  // whole blocks of a 16-byte key: never
  // For a 32-byte field the padding is empty and the test passes; for a 64-byte field it is the
  // first 32 bytes.
  const Bytes padding = Bytes(*field).first(fieldBytes - kEnvelopeScalarBytes);
  if (!std::ranges::all_of(padding, [](uint8_t b) { return b == 0; })) {
    return malformed("数字信封: 64 字节的私钥字段不以 32 个零字节开头");
  }
  BigInt d = BigInt::fromUnsigned(Bytes(*field).last(kEnvelopeScalarBytes));
  d.markSecret();
  auto key = privateKeyFromScalar(Curve::SM2, std::move(d));
  if (!key) return malformed("数字信封: 其中的私钥不是有效的 SM2 标量");
  // ECB has no integrity check and the SM2 hash covers only the symmetric key, so this comparison
  // is what detects an altered private key field.
  if (!(key->publicKey() == envelope.publicKey)) {
    return fail("数字信封: 其中的私钥与其中的公钥不匹配", ErrorKind::keyMismatch);
  }
  return key;
}
