// The PKCS#10 reader over arbitrary bytes. A request it accepts re-encodes,
// from the parts it read, to its own bytes (so nothing was skipped or read
// loosely); its key is on its curve; its signature is checked without fault;
// show's text of it in every form and its JSON render, the JSON parsing.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "crypto/sm2.h"
#include "display/command_text.h"
#include "display/json_report.h"
#include "facts/findings.h"
#include "fuzz_check.h"
#include "json_syntax.h"
#include "keys/pkcs10.h"
#include "keys/recognise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> input(data, size);
  auto request = decodeCertificationRequest(input);
  if (!request) {
    FUZZ_CHECK(isOneLineMessage(request.error().message));
    return 0;
  }
  const std::vector<uint8_t> again =
      encodeCertificationRequest(encodeRequestInfo(request->subjectDer, request->subjectPublicKeyInfo, request->attributes),
                                 request->signatureAlgorithmOid, request->signatureParameters, request->signature);
  FUZZ_CHECK(again == std::vector<uint8_t>(input.begin(), input.end()));
  FUZZ_CHECK(request->der == again);
  FUZZ_CHECK(recogniseDer(input) == MaterialKind::certificationRequest);
  if (const auto* ec = std::get_if<ECPublicKey>(&request->publicKey)) FUZZ_CHECK(isOnCurve(ec->curve, ec->x, ec->y));
  Findings findings;
  findings.command = "show";
  findings.material = MaterialKind::certificationRequest;
  findings.request = requestFacts(std::move(*request), std::string("fuzz"));
  for (OutputForm form : {OutputForm::hex, OutputForm::raw, OutputForm::pem}) {
    std::string text;
    printShowText(text, findings, form);
    FUZZ_CHECK(text.ends_with('\n'));
  }
  FUZZ_CHECK(json_syntax::isJsonText(renderJson(findings)));
  return 0;
}
