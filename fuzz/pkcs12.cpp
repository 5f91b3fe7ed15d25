// Reading a PKCS#12 file with a fixed password. This build lowers the
// key-derivation bounds so that each input runs in milliseconds; the reader
// and its checks are the shipped ones.
#include "keys/pkcs12.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "crypto/curves.h"
#include "keys/key_certificate.h"
#include "export_check.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::optional<std::string> kPassword = "739058";
  static const std::optional<std::string> kOtherPassword = "739059";
  const std::span<const uint8_t> input(data, size);
  auto file = readPkcs12(input, kPassword);
  if (!file) {
    FUZZ_CHECK(isOneLineMessage(file.error().message));
    FUZZ_CHECK(file.error().message.starts_with("pkcs12: "));
    return 0;
  }
  // What reads is a PFX by its first fields too (the recogniser's test).
  FUZZ_CHECK(hasPfxShape(input));
  for (const Pkcs12Key& key : file->keys) {
    FUZZ_CHECK(!key.shrouded || key.scheme.has_value());
    // A key's certificate never has another public key than the key's, and
    // one found by its public key has the key's.
    FUZZ_CHECK(key.certificate.has_value() == (key.match != Pkcs12KeyMatch::none));
    if (key.certificate) {
      FUZZ_CHECK(*key.certificate < file->certificates.size());
      const KeyCertificateMatch verdict = matchKeyCertificate(key.key, file->certificates[*key.certificate].certificate);
      FUZZ_CHECK(verdict != KeyCertificateMatch::differs && verdict == key.certificateMatch);
      FUZZ_CHECK(key.match != Pkcs12KeyMatch::publicKey || verdict == KeyCertificateMatch::matches);
    }
    // Every key is the point of its scalar, on its curve.
    if (!key.key.ec) continue;
    const ECPrivateKey& ec = *key.key.ec;
    checkKey(ec);
    FUZZ_CHECK((key.key.kind == PrivateKeyKind::SM2) == (ec.curve() == Curve::SM2));
  }
  // Every certificate decodes again from its DER, to the same DER.
  for (const Pkcs12Certificate& c : file->certificates) {
    auto again = decodeCertificate(c.certificate.der);
    FUZZ_CHECK(again.has_value() && again->der == c.certificate.der);
  }
  FUZZ_CHECK(file->certificates.size() <= kMaxPkcs12Certificates);
  // A MAC is reported only when one was verified: another password fails
  // it. Without one, no password is ever told wrong.
  auto other = readPkcs12(input, kOtherPassword);
  if (file->mac) {
    FUZZ_CHECK(!other.has_value() && other.error().kind == ErrorKind::wrongPassword);
  } else {
    FUZZ_CHECK(other.has_value() || other.error().kind != ErrorKind::wrongPassword);
  }
  return 0;
}
