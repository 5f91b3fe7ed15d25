// The PKCS#7 / GM/T 0010 bundle reader over arbitrary bytes (DER or BER). A
// bundle it reads has the shape the recogniser looks for and at most
// kMaxBundleItems certificates (exactly that many when it says there were
// more); its certificates decode exactly when each one decodes as cert-info
// decodes a certificate, to the same bytes; opened as show and cert-verify
// open a file, it gives those certificates; cert-info's text and JSON of
// them render, the JSON parsing.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "display/command_text.h"
#include "display/json_report.h"
#include "facts/findings.h"
#include "fuzz_check.h"
#include "json_syntax.h"
#include "keys/key_material.h"
#include "keys/pkcs7.h"
#include "keys/recognise.h"
#include "x509/certificate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> input(data, size);
  auto bundle = readCertificateBundle(input);
  if (!bundle) {
    FUZZ_CHECK(isOneLineMessage(bundle.error().message));
    return 0;
  }
  FUZZ_CHECK(hasBundleShape(input));
  FUZZ_CHECK(recogniseDer(input) == MaterialKind::pkcs7Bundle);
  FUZZ_CHECK(bundle->certificates.size() <= kMaxBundleItems);
  if (bundle->moreCertificates) FUZZ_CHECK(bundle->certificates.size() == kMaxBundleItems);
  bool each = true;
  for (const auto& c : bundle->certificates) each = each && decodeCertificate(c, NameReading::lenient).has_value();
  auto certificates = decodeBundleCertificates(*bundle);
  FUZZ_CHECK(certificates.has_value() == each);
  if (!certificates) {
    FUZZ_CHECK(isOneLineMessage(certificates.error().message));
    return 0;
  }
  for (size_t i = 0; i < certificates->size(); ++i) FUZZ_CHECK((*certificates)[i].der == bundle->certificates[i]);
  // As a file: unless the DER holds what reads as a PEM block (the file's
  // form, then), it is its one item, a bundle, and opens to the same
  // certificates.
  const RecognisedFile file = recogniseFile(SecureBytes(input.begin(), input.end()));
  if (file.items.size() == 1 && file.file.empty()) {
    FUZZ_CHECK(file.kind == MaterialKind::pkcs7Bundle);
    auto material = openKeyMaterial(file, PasswordView(std::nullopt));
    FUZZ_CHECK(material.has_value());
    FUZZ_CHECK(material->certificates.size() == certificates->size());
    for (size_t i = 0; i < certificates->size(); ++i) FUZZ_CHECK(material->certificates[i].der == (*certificates)[i].der);
    FUZZ_CHECK(material->moreCertificates == bundle->moreCertificates);
  }
  Findings info;
  info.command = "cert-info";
  info.bundle = bundleFacts(*bundle);
  for (size_t i = 0; i < certificates->size() && i < 4; ++i) info.certificates.push_back(certificateFacts((*certificates)[i], 0));
  std::string text;
  printCertInfoText(text, info, OutputForm::hex);
  FUZZ_CHECK(text.ends_with('\n'));
  FUZZ_CHECK(json_syntax::isJsonText(renderJson(info)));
  return 0;
}
