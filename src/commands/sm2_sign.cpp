// sm2-sign: an SM2 signature of the data (or of a digest given), with an
// identifier, in DER or as r || s.
#include "commands/commands.h"
#include "commands/sm2_inputs.h"
#include "crypto/sm2.h"
#include "keys/sm2_values.h"

namespace {

// A missing option and the word "der" both select DER, so callers need no default of their own.
Result<SignatureForm> signatureFormOf(const Options& options) {
  if (!options.sigForm || *options.sigForm == "der") return SignatureForm::der;
  if (*options.sigForm == "rs") return SignatureForm::rs;
  return fail("未知的 --sig-form: " + *options.sigForm + " (可选 der 或 rs)", ErrorKind::invalidArgument);
}

}  // namespace

// The form, the clash between --digest and data, and the identifier are settled before
// sm2PrivateKeyInput is called, so a mistake in them is reported first.
Findings cmdSm2Sign(const Options& options) {
  Findings f = findingsOfKeyInput(options);
  auto form = signatureFormOf(options);
  if (!form) return failed(std::move(f), std::move(form.error()));
  if (options.digestHex && hasData(options)) {
    return failed(std::move(f), Error{"--digest 给出 e 本身: 不能再给 --data、--data-hex 或 --in", ErrorKind::invalidArgument});
  }
  auto id = sm2IdOf(options);
  if (!id) return failed(std::move(f), std::move(id.error()));
  Sm2SignFacts facts;
  facts.id = std::move(*id);
  facts.form = *form;
  auto key = sm2PrivateKeyInput(options, facts.key);
  if (!key) return failed(std::move(f), std::move(key.error()));
  facts.z = *sm2Za(key->publicKey(), asBytes(facts.id.id));
  // A given digest is signed as it stands: Z is still recorded in the facts but does not enter e,
  // and facts.data stays unset.
  if (options.digestHex) {
    auto e = digestOf(*options.digestHex);
    if (!e) return failed(std::move(f), std::move(e.error()));
    facts.e = *e;
  } else {
    // Starting the hash with Z makes e cover Z followed by the message, and feeding pieces avoids
    // gathering the whole message here.
    MessageDigest digest(facts.z);
    auto data = feedData(options, [&](Bytes piece) { digest.add(piece); });
    if (!data) return failed(std::move(f), std::move(data.error()));
    facts.data = std::move(*data);
    facts.e = digest.finish();
  }
  auto sig = sm2SignDigest(*key, facts.e);
  if (!sig) {
    return failed(std::move(f), Error{"私钥 D = n-1 不能做 SM2 签名 (1 + D 没有逆元: SM2 签名私钥在 [1, n-2] 内)",
                                      ErrorKind::wrongKeyType});
  }
  facts.r = std::move(sig->r);
  facts.s = std::move(sig->s);
  // Both encodings are filled in whichever form was asked for; facts.form carries the choice.
  facts.der = encodeSm2Signature(facts.r, facts.s, SignatureForm::der);
  facts.rs = encodeSm2Signature(facts.r, facts.s, SignatureForm::rs);
  f.sm2Sign = std::move(facts);
  f.sm2Raw = options.raw;
  return f;
}
