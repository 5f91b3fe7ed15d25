// The certificate decoder over arbitrary DER. A certificate that decodes must
// render: its names, its report lines, its public key in every form, the
// whole of it as cert-info shows it, and its findings as JSON that parses.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "display/keys.h"
#include "display/names.h"
#include "display/sm2_report.h"
#include "display/certificate_text.h"
#include "display/command_text.h"
#include "display/json_report.h"
#include "facts/findings.h"
#include "fuzz_check.h"
#include "json_syntax.h"
#include "x509/certificate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto cert = decodeCertificate(std::span(data, size));
  if (!cert) {
    FUZZ_CHECK(isOneLineMessage(cert.error().message));
    return 0;
  }
  Findings findings;
  findings.command = "cert-pubkey";
  findings.certificate = certificateFacts(std::move(*cert), 0);
  const ParsedCertificate& c = findings.certificate->certificate;
  std::string out = displayString(c.subject);
  out += displayString(c.issuer);
  printCertificateLines(out, *findings.certificate);
  if (const auto* ec = std::get_if<ECPublicKey>(&c.publicKey)) {
    FUZZ_CHECK(isOnCurve(ec->curve, ec->x, ec->y));
    findings.publicKey = publicKeyFacts(*ec);
    printSM2PublicKey(out, "key", *findings.publicKey, OutputForm::pem);
    printSM2PublicKey(out, "key", *findings.publicKey, OutputForm::raw);
  }
  FUZZ_CHECK(!out.empty());
  FUZZ_CHECK(json_syntax::isJsonText(renderJson(findings)));
  // cert-info: every fact on lines of their own, none over the cut.
  Findings info;
  info.command = "cert-info";
  info.certificates.push_back(*findings.certificate);
  for (OutputForm form : {OutputForm::hex, OutputForm::raw, OutputForm::pem}) {
    std::string text;
    printCertInfoText(text, info, form);
    FUZZ_CHECK(text.ends_with('\n'));
    for (size_t start = 0, end; start < text.size(); start = end + 1) {
      end = text.find('\n', start);
      FUZZ_CHECK(end - start <= kMaxLineBytes + 200);
    }
  }
  FUZZ_CHECK(json_syntax::isJsonText(renderJson(info)));
  return 0;
}
