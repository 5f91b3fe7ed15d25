// SM2 signature values in both forms (DER SM2Signature, r || s), read by
// content and in each form, from bytes and from text. Invariants: a value
// read has r and s in [1, n-1] and writes back, in its form, to the same
// bytes; its other form reads back to the same r and s; a value that reads
// both ways is 64 bytes; what tavrik signs (e = SM3(Z || input), the sample
// key) is verified back in both forms, and not under another e.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "crypto/sm2.h"
#include "fuzz_check.h"
#include "sample_key.h"
#include "keys/sm2_value_text.h"
#include "keys/sm2_values.h"

namespace {

bool inRange(const BigInt& v) { return !v.isNegative() && !v.isZero() && v < curveOrder(Curve::SM2); }

void checkValue(Bytes data) {
  auto sig = readSm2Signature(data);
  if (!sig) {
    FUZZ_CHECK(isOneLineMessage(sig.error().message));
    return;
  }
  FUZZ_CHECK(inRange(sig->r) && inRange(sig->s));
  FUZZ_CHECK(encodeSm2Signature(sig->r, sig->s, sig->form) == std::vector<uint8_t>(data.begin(), data.end()));
  FUZZ_CHECK(readSm2SignatureAs(data, sig->form).has_value());
  const SignatureForm other = sig->form == SignatureForm::der ? SignatureForm::rs : SignatureForm::der;
  auto back = readSm2Signature(encodeSm2Signature(sig->r, sig->s, other));
  FUZZ_CHECK(back.has_value() && back->r == sig->r && back->s == sig->s);
  if (otherReading(data, sig->form)) FUZZ_CHECK(data.size() == kRawSignatureBytes);
}

void checkRoundTrip(Bytes data) {
  const ECPrivateKey& key = sampleKey();
  const auto za = sm2Za(key.publicKey(), asBytes(kDefaultSm2Id));
  const Sm2Digest e = Sm3Hasher().add(*za).add(data).finish();
  const auto sig = sm2SignDigest(key, e);
  FUZZ_CHECK(sig.has_value());
  for (const SignatureForm form : {SignatureForm::der, SignatureForm::rs}) {
    auto read = readSm2Signature(encodeSm2Signature(sig->r, sig->s, form));
    FUZZ_CHECK(read.has_value() && read->form == form);
    FUZZ_CHECK(sm2VerifyDigest(key.publicKey(), e, read->r, read->s));
  }
  Sm2Digest other = e;
  other[0] ^= 0x80;
  FUZZ_CHECK(!sm2VerifyDigest(key.publicKey(), other, sig->r, sig->s));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Bytes input(data, size);
  checkValue(input);
  for (const SignatureForm form : {SignatureForm::der, SignatureForm::rs}) {
    auto sig = readSm2SignatureAs(input, form);
    if (sig) FUZZ_CHECK(sig->form == form && inRange(sig->r) && inRange(sig->s));
    else FUZZ_CHECK(isOneLineMessage(sig.error().message));
  }
  if (auto text = decodeValueText(asText(input))) checkValue(text->bytes);
  if (size <= 4096) checkRoundTrip(input);
  return 0;
}
