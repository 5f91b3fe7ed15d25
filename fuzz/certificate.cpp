// The certificate decoder over arbitrary DER. A certificate that decodes must
// render: its names, its report lines, and its public key in every form.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "display/keys.h"
#include "display/names.h"
#include "display/sm2_report.h"
#include "fuzz_check.h"
#include "x509/certificate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto cert = decodeCertificate(std::span(data, size));
  if (!cert) {
    FUZZ_CHECK(isOneLineMessage(cert.error().message));
    return 0;
  }
  std::string out = displayString(cert->subject);
  out += displayString(cert->issuer);
  printCertificateLines(out, *cert, 0);
  if (const auto* ec = std::get_if<ECPublicKey>(&cert->publicKey)) {
    FUZZ_CHECK(isOnCurve(ec->curve, ec->x, ec->y));
    printSM2PublicKey(out, "key", *ec, OutputForm::pem);
    printSM2PublicKey(out, "key", *ec, OutputForm::raw);
  }
  FUZZ_CHECK(!out.empty());
  return 0;
}
