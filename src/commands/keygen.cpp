// keygen: a fresh private key from the system's generator, written in a
// form export writes a private key in (commands/key_forms.h).
#include "commands/commands.h"
#include "commands/key_forms.h"
#include "crypto/random.h"

namespace {

struct CurveWord {
  std::string_view word;
  Curve curve;
};

constexpr CurveWord kCurves[] = {{"sm2", Curve::SM2}, {"p256", Curve::P256}, {"p384", Curve::P384}};

Result<Curve> curveOf(const Options& options) {
  if (!options.curve) return Curve::SM2;
  for (const auto& c : kCurves) {
    if (c.word == *options.curve) return c.curve;
  }
  return fail("未知的 --curve: " + *options.curve + " (可选 sm2, p256, p384)", ErrorKind::invalidArgument);
}

// The form --to names, when keygen writes it.
Result<const Form*> keygenForm(const Options& options) {
  const Form* form = formNamed(*options.to);
  if (form != nullptr && form->needs == Needs::keyWithCertificate) {
    return fail("--to " + *options.to +
                    " 要放私钥和它的证书，新生成的密钥还没有证书: 请先用 csr 生成证书请求，向 CA 申请证书，再用 export --to " +
                    *options.to + " --cert 证书文件 打包",
                ErrorKind::invalidArgument);
  }
  if (form == nullptr || form->needs != Needs::privateKey) {
    return fail("未知的 --to: " + *options.to + " (keygen 可选 " + formWords(true) + ")", ErrorKind::invalidArgument);
  }
  return form;
}

}  // namespace

std::optional<Error> keygenBinaryOutput(const Options& options) { return binaryRefusal(formNamed(*options.to)); }

Findings cmdKeygen(const Options& options) {
  Findings f;
  auto form = keygenForm(options);
  if (!form) return failed(std::move(f), std::move(form.error()));
  auto curve = curveOf(options);
  if (!curve) return failed(std::move(f), std::move(curve.error()));
  auto key = privateKeyFromScalar(*curve, randomPrivateScalar(curveOrder(*curve)));
  if (!key) return failed(std::move(f), std::move(key.error()));  // never: the scalar is drawn in [1, n-1]
  Source source;
  source.what = "新生成的密钥";
  source.privateKey = *key;
  ExportFacts facts;
  facts.form = std::string((*form)->word);
  facts.binary = (*form)->binary;
  facts.publicKey = publicKeyFacts(key->publicKey());
  auto bytes = writeForm(**form, source, options, facts);
  if (!bytes) return failed(std::move(f), std::move(bytes.error()));
  facts.bytes = std::move(*bytes);
  // The scalar is among the facts only when the form writes it in the clear.
  if (!(*form)->sealed) f.generatedKey = privateKeyFacts(*key);
  f.generated = std::move(facts);
  return f;
}
