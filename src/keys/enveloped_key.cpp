#include "keys/enveloped_key.h"

#include <algorithm>
#include <utility>

#include "crypto/ciphers.h"
#include "crypto/secure_bytes.h"
#include "crypto/sm2.h"
#include "der/algorithm_identifier.h"
#include "der/oids.h"
#include "der/reader.h"
#include "keys/public_key_input.h"

namespace {

constexpr size_t kHashBytes = 32;
constexpr size_t kSm4KeyBytes = 16;
constexpr size_t kUncompressedBytes = 65;

std::unexpected<Error> malformed(std::string message) {
  return fail(std::move(message), ErrorKind::malformedEnvelope);
}

std::vector<uint8_t> copyOf(Bytes b) { return {b.begin(), b.end()}; }

std::string wrongScalarLength(size_t n) {
  return "envelope: the encrypted private key is " + std::to_string(n) + " bytes, not 32 or 64";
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

Fields readFields(der::Reader& in) {
  Fields f;
  der::Reader envelope = in.enter(der::kSequence);
  in.expectEnd();
  der::Reader algorithm = envelope.enter(der::kSequence);
  f.algorithm = der::readAlgorithmIdentifierContents(algorithm);
  algorithm.expectEnd();
  der::Reader cipher = envelope.enter(der::kSequence);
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
  if (bits.unusedBits != 0 || bits.bytes.size() != kUncompressedBytes || bits.bytes[0] != 0x04) return std::nullopt;
  return decodePoint(Curve::SM2, bits.bytes);
}

bool isSm4(std::string_view oid) { return oid == oids::kSm4 || oid == oids::kSm4Ecb; }

// A NULL element, as some writers put for "no parameters".
bool isNull(Bytes encoding) { return encoding.size() == 2 && encoding[0] == der::kNull && encoding[1] == 0; }

}  // namespace

Result<EnvelopedKey> readEnvelopedKey(Bytes file) {
  const DecodedFile decoded = decodeFile(copyOf(file), true);
  der::Status status;
  der::Reader in(decoded.der, status);
  Fields f = readFields(in);
  if (status.failed()) return malformed("envelope: malformed SM2EnvelopedKey: " + status.message());

  const SM2Cipher& c = f.cipher;
  if (!isOnCurve(Curve::SM2, c.x, c.y)) return malformed("envelope: the SM2 ciphertext's point is not on the SM2 curve");
  if (c.hash.size() != kHashBytes) {
    return malformed("envelope: the SM2 ciphertext's hash is " + std::to_string(c.hash.size()) + " bytes, not 32");
  }
  if (c.cipherText.empty()) return malformed("envelope: the SM2 ciphertext is empty");
  if (c.cipherText.size() > kMaxEnvelopeSymmetricKeyBytes) {
    return malformed("envelope: the SM2 ciphertext is longer than " + std::to_string(kMaxEnvelopeSymmetricKeyBytes) +
                     " bytes");
  }
  const auto publicKey = enclosedPublicKey(f.publicKey);
  if (!publicKey) return malformed("envelope: the public key is not an uncompressed point of the SM2 curve");
  const size_t n = f.privateKey.bytes.size();
  if (f.privateKey.unusedBits != 0) return malformed("envelope: the encrypted private key's BIT STRING has unused bits");
  if (!isScalarLength(n)) return malformed(wrongScalarLength(n));

  EnvelopedKey out;
  out.symmetricAlgorithm = std::move(f.algorithm.oid);
  if (f.algorithm.parameters) out.symmetricParameters = copyOf(f.algorithm.parameters->encoding);
  out.symmetricKey = std::move(f.cipher);
  out.publicKey = *publicKey;
  out.encryptedPrivateKey = copyOf(f.privateKey.bytes);
  out.form = decoded.form;
  return out;
}

Result<ECPrivateKey> openEnvelopedKey(const EnvelopedKey& envelope, const ECPrivateKey& signingKey) {
  if (signingKey.curve() != Curve::SM2) {
    return fail("envelope: the signing key is not an SM2 key", ErrorKind::wrongKeyType);
  }
  if (!isSm4(envelope.symmetricAlgorithm)) {
    return fail("envelope: unsupported symmetric algorithm (OID: " + envelope.symmetricAlgorithm + ")",
                ErrorKind::unsupported);
  }
  if (!envelope.symmetricParameters.empty() && !isNull(envelope.symmetricParameters)) {
    return malformed("envelope: SM4 in ECB mode takes no parameters");
  }
  const size_t fieldBytes = envelope.encryptedPrivateKey.size();
  if (!isScalarLength(fieldBytes)) return malformed(wrongScalarLength(fieldBytes));

  const SM2Cipher& c = envelope.symmetricKey;
  auto symmetricKey = sm2Decrypt(signingKey, SM2Ciphertext{c.x, c.y, c.hash, c.cipherText});
  if (!symmetricKey) {
    switch (symmetricKey.error()) {
      case SM2DecryptFault::wrongKey:
      case SM2DecryptFault::hashMismatch:
        return fail("envelope: the signing key does not open this envelope: it was sealed for another key, or is damaged",
                    ErrorKind::keyMismatch);
      case SM2DecryptFault::wrongLength:
      case SM2DecryptFault::tooLong:
      case SM2DecryptFault::pointNotOnCurve:
      case SM2DecryptFault::zeroMask: break;
    }
    return malformed("envelope: malformed SM2 ciphertext");
  }
  if (symmetricKey->size() != kSm4KeyBytes) {
    return malformed("envelope: the symmetric key is " + std::to_string(symmetricKey->size()) + " bytes; SM4 takes 16");
  }

  auto field = ecbDecrypt(BlockCipher::sm4, *symmetricKey, envelope.encryptedPrivateKey);
  if (!field) return malformed(wrongScalarLength(fieldBytes));  // whole blocks of a 16-byte key: never
  const Bytes padding = Bytes(*field).first(fieldBytes - kEnvelopeScalarBytes);
  if (!std::ranges::all_of(padding, [](uint8_t b) { return b == 0; })) {
    return malformed("envelope: the 64-byte private key field does not start with 32 zero bytes");
  }
  BigInt d = BigInt::fromUnsigned(Bytes(*field).last(kEnvelopeScalarBytes));
  d.markSecret();
  auto key = privateKeyFromScalar(Curve::SM2, std::move(d));
  if (!key) return malformed("envelope: the enclosed private key is not a valid SM2 scalar");
  if (!(key->publicKey() == envelope.publicKey)) {
    return fail("envelope: the enclosed private key does not match the enclosed public key", ErrorKind::keyMismatch);
  }
  return key;
}
