/*
 * Opens password-sealed SM2 key containers and checks that the private key and the certificate
 * inside belong together. The DER is first split into spans, then the content types and algorithm
 * are checked, the scalar is decrypted, the certificate is decoded, and its public point is
 * compared with the one derived from the scalar. Each stage stops at its first error, so a wrong
 * password is reported before a bad certificate. The spans borrow from the caller's bytes, which
 * must outlive the opening.
 */
#include "keys/sm2_container.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "crypto/ciphers.h"
#include "crypto/sm2.h"
#include "base/secure_bytes.h"
#include "der/oids.h"
#include "der/pem.h"
#include "der/reader.h"
#include "keys/key_certificate.h"
#include "os/files.h"

namespace {

// The decoded layout; spans point into the container bytes.
struct Layout {
  std::string keyContentType;
  std::string algorithm;
  Bytes ciphertext;
  std::string certificateContentType;
  Bytes certificate;
};

// SEQUENCE { version INTEGER, SEQUENCE { content type, algorithm, [any tag]
// ciphertext }, SEQUENCE { content type, OCTET STRING certificate } }.
// Whatever follows these elements in each SEQUENCE, and after the outer one,
// is not read: containers from other writers carry such extras.
Layout readLayout(der::Reader& input) {
  der::Reader outer = input.enter(der::kSequence);
  outer.int64();  // version: required, not interpreted
  Layout l;
  der::Reader key = outer.enter(der::kSequence);
  l.keyContentType = key.oid();
  l.algorithm = key.oid();
  l.ciphertext = key.element().content;
  der::Reader cert = outer.enter(der::kSequence);
  l.certificateContentType = cert.oid();
  l.certificate = cert.octetString();
  return l;
}

// The certificate's type is tested first, so a container wrong in several places is reported by
// that OID. Both SM4 OIDs pass, and unsealScalar decrypts in CBC mode for either.
Result<void> checkTypes(const Layout& layout) {
  if (layout.certificateContentType != oids::kSm2Data) {
    return fail("cfca: unsupported content type oid <" + layout.certificateContentType + ">", ErrorKind::unsupported);
  }
  if (layout.keyContentType != oids::kSm2Data) {
    return fail("cfca: unsupported content type oid <" + layout.keyContentType + ">", ErrorKind::unsupported);
  }
  if (layout.algorithm != oids::kSm4 && layout.algorithm != oids::kSm4Cbc) {
    return fail("cfca: unsupported algorithm <" + layout.algorithm + ">", ErrorKind::unsupported);
  }
  return {};
}

constexpr const char* kNotWholeBlocks = "padding: src length is not multiple of block size";

// The words of each padding fault. A wrong password shows here as a rule.
std::unexpected<Error> paddingFault(PaddingFault fault) {
  switch (fault) {
    case PaddingFault::notWholeBlocks: return fail(kNotWholeBlocks, ErrorKind::decryptionFailed);
    case PaddingFault::badLength: return fail("padding: invalid padding byte/length", ErrorKind::decryptionFailed);
    case PaddingFault::inconsistent: break;
  }
  return fail("padding: inconsistent padding bytes", ErrorKind::decryptionFailed);
}

// The scalar sealed in the ciphertext under containerCipherKey; PKCS#7
// padding removed strictly.
Result<BigInt> unsealScalar(Bytes password, Bytes ciphertext) {
  const SecureBytes k = containerCipherKey(password);
  // The IV and the key are views into k, which therefore has to stay alive until the decryption
  // below is done.
  const Bytes iv(k.data(), 16), key(k.data() + 16, 16);
  auto plain = cbcDecryptUnpadded(BlockCipher::sm4, key, iv, ciphertext);
  if (!plain) {
    const UnpadFault fault = plain.error();
    // A fault that is not about padding carries no PaddingFault to report, so it is given the
    // words for a ciphertext that is not whole blocks.
    return paddingFault(fault.kind == UnpadFault::Kind::padding ? fault.padding : PaddingFault::notWholeBlocks);
  }
  BigInt d = BigInt::fromUnsigned(*plain);
  d.markSecret();
  return d;
}

}  // namespace

Result<SM2Container> openSM2Container(Bytes password, Bytes container, NameReading names) {
  der::Status status;
  der::Reader input(container, status);
  const Layout layout = readLayout(input);
  // readLayout returns a Layout even when the DER is broken, and the failure shows in status
  // alone. No field of layout may be used before this check.
  if (status.failed()) return fail(status.message());
  if (auto ok = checkTypes(layout); !ok) return std::unexpected(ok.error());
  auto d = unsealScalar(password, layout.ciphertext);
  if (!d) return std::unexpected(d.error());

  SM2PrivateKey key = SM2PrivateKey::ofScalar(std::move(*d));
  auto cert = decodeCertificate(layout.certificate, names);
  if (!cert) return std::unexpected(cert.error());
  // Decryption with good padding does not prove the scalar is right. Comparing D·G with the
  // certificate's key does, and anything but a clear match is refused.
  if (matchPoint(key.publicKey(), *cert) != KeyCertificateMatch::matches) {
    return fail("cfca: public key and private key do not match", ErrorKind::keyMismatch);
  }
  return SM2Container{std::move(key), std::move(*cert)};
}

SecureBytes containerBytes(SecureBytes file) { return decodeFile(std::move(file), true).der; }

Result<SM2Container> parseSM2File(const std::string& filePath, const std::string& password) {
  auto file = readInputFile(filePath);
  if (!file) return std::unexpected(file.error());
  const SecureBytes bytes = containerBytes(std::move(*file));
  const SecureBytes pass(password.begin(), password.end());
  auto opened = openSM2Container(pass, bytes);
  if (!opened) return fail(wrap("解析SM2文件失败", opened.error()).within(ErrorKind::malformedContainer));
  return opened;
}

// 32 bytes are exactly one SM3 digest, so the KDF needs a single counter block, and that gives 16
// bytes each for IV and key.
SecureBytes containerCipherKey(Bytes password) { return sm3Kdf(password, 32); }
