// sm2-convert: a signature or a ciphertext re-encoded without a key: DER <->
// r || s, and a ciphertext between the layouts (a raw one needs --from: the
// two raw orders cannot be told apart without the key). C1 is checked to lie
// on the curve.
#include "commands/commands.h"
#include "commands/sm2_inputs.h"
#include "commands/sm2_layouts.h"
#include "keys/sm2_values.h"

namespace {

// The option name is passed in only for the error text, since --from and --to share this parser.
Result<SignatureForm> formOf(std::string_view option, const std::string& word) {
  if (word == "der") return SignatureForm::der;
  if (word == "rs") return SignatureForm::rs;
  return fail("未知的 " + std::string(option) + ": " + word + " (签名可选 der 或 rs)", ErrorKind::invalidArgument);
}

// With --from the value is read as that form only. Without it readSm2Signature finds the form,
// which sig->form then reports.
Result<void> convertSignature(const Options& options, const DecodedValue& value, Sm2ConvertFacts& facts) {
  Result<Sm2SignatureValue> sig;
  if (options.from) {
    auto from = formOf("--from", *options.from);
    if (!from) return fail(std::move(from.error()));
    sig = readSm2SignatureAs(value.bytes, *from);
  } else {
    sig = readSm2Signature(value.bytes);
  }
  if (!sig) return fail("--sig: " + notAValue(value, "签名", sig.error().message));
  facts.fromForm = sig->form;
  // Without --to the result is the other form: DER input gives r || s, and r || s gives DER. An
  // explicit --to may name the same form, which simply encodes the signature again.
  facts.toForm = sig->form == SignatureForm::der ? SignatureForm::rs : SignatureForm::der;
  if (options.to) {
    auto to = formOf("--to", *options.to);
    if (!to) return fail(std::move(to.error()));
    facts.toForm = *to;
  }
  if (options.noPrefix) return fail("--no-prefix 只用于密文", ErrorKind::invalidArgument);
  facts.r = std::move(sig->r);
  facts.s = std::move(sig->s);
  // Encodes from facts, because r and s have been moved out of sig by now.
  facts.output = encodeSm2Signature(facts.r, facts.s, facts.toForm);
  return {};
}

// The value as the layout given, or as SM2Cipher (strict, then tolerant)
// when none is.
Result<Sm2CipherValue> readCipher(const Options& options, Bytes bytes) {
  std::optional<CipherLayout> from;
  if (options.from) {
    auto layout = cipherLayoutOf("--from", *options.from, false);
    if (!layout) return fail(std::move(layout.error()));
    from = *layout;
  }
  // A raw layout is taken at its word, so SM2Cipher is not tried as a fallback.
  if (from && *from != CipherLayout::asn1) return readSm2CipherRaw(bytes, *from);
  // The strict result is kept: if the tolerant reading fails too, its error is the one returned.
  auto strict = readSm2CipherAsn1(bytes, false);
  if (strict) return strict;
  if (auto tolerant = readSm2CipherAsn1(bytes, true)) return tolerant;
  // Reached only when both SM2Cipher readings have failed. With --from asn1 the raw hint is left
  // out, as the layout was stated.
  if (!from && !rawC1Readings(bytes).empty()) {
    return fail("这是原始格式 (C1 在前) 的密文: 没有私钥分不出 C1C3C2 和 C1C2C3，请用 --from c1c3c2 或 --from c1c2c3 指明 "
                "(sm2-decrypt 用私钥能找出是哪一种)",
                ErrorKind::invalidArgument);
  }
  return strict;
}

// The target options are settled before the ciphertext is read, so a bad --to is reported ahead of
// a bad value.
Result<void> convertCipher(const Options& options, const DecodedValue& value, Sm2ConvertFacts& facts) {
  if (!options.to) return fail("请用 --to 指定密文的目标格式 (asn1、c1c3c2 或 c1c2c3)", ErrorKind::missingOption);
  auto to = cipherLayoutOf("--to", *options.to, false);
  if (!to) return fail(std::move(to.error()));
  // The first dereference unwraps the Result, the second the optional layout inside it.
  facts.toLayout = **to;
  if (options.noPrefix && facts.toLayout == CipherLayout::asn1) {
    return fail("--no-prefix 只用于 --to c1c3c2 和 c1c2c3 (ASN.1 SM2Cipher 中的 C1 是两个 INTEGER，没有 04)",
                ErrorKind::invalidArgument);
  }
  facts.toPrefix = !options.noPrefix;
  auto cipher = readCipher(options, value.bytes);
  if (!cipher) {
    // The reader's kind is passed on, so a raw value lacking --from still ends as invalidArgument.
    return fail(Error{"--cipher: " + notAValue(value, " SM2 密文", cipher.error().message), cipher.error().kind});
  }
  facts.from = cipherParts(*cipher);
  facts.output = encodeSm2Cipher(cipher->c1, cipher->c3, cipher->c2, facts.toLayout, facts.toPrefix);
  return {};
}

}  // namespace

// Expects --sig or --cipher to be present: without --sig the ciphertext option is dereferenced
// directly. The choice is stored in facts.signature, which then selects both the reader and the
// converter.
Findings cmdSm2Convert(const Options& options) {
  Findings f;
  Sm2ConvertFacts facts;
  if (options.sigValue && options.cipherValue) {
    return failed(std::move(f), Error{"只能给出 --sig 和 --cipher 中的一个", ErrorKind::invalidArgument});
  }
  facts.signature = options.sigValue.has_value();
  auto value = facts.signature ? valueOf("--sig", *options.sigValue, facts.value)
                               : valueOf("--cipher", *options.cipherValue, facts.value);
  if (!value) return failed(std::move(f), std::move(value.error()));
  auto done = facts.signature ? convertSignature(options, *value, facts) : convertCipher(options, *value, facts);
  if (!done) return failed(std::move(f), std::move(done.error()));
  f.sm2Convert = std::move(facts);
  f.sm2Raw = options.raw;
  return f;
}
