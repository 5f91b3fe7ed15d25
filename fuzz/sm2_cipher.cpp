// SM2 ciphertexts in every layout: each input is read by every reader (ASN.1
// SM2Cipher strictly and tolerantly, raw C1C3C2 and C1C2C3) and decrypted
// with the sample key (cert/890000001.sm2, which the seeds are encrypted for),
// the layout found and each layout given; the input as a value typed in text
// too. Invariants:
// - a reading that succeeds has C1 on the curve, C3 of 32 bytes and C2 not
//   empty, and writes back to the same bytes (SM2Cipher read strictly, raw
//   with C1 uncompressed or bare);
// - no plaintext leaves before its C3 check: a decryption that gives a
//   message gives the one whose SM3(x2 || M || y2) is C3, recomputed here,
//   after readings that did not open; one that gives none holds no byte;
//   d·C1 is computed at most once per distinct C1;
// - what tavrik encrypts (the input as the message, in the layout its first
//   byte picks) is decrypted back, in that layout, to the input.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "crypto/sm2.h"
#include "fuzz_check.h"
#include "sample_key.h"
#include "keys/sm2_decrypt.h"
#include "keys/sm2_value_text.h"
#include "keys/sm2_values.h"

namespace {

void checkParts(const Sm2CipherValue& v) {
  FUZZ_CHECK(isOnCurve(Curve::SM2, v.c1.x, v.c1.y));
  FUZZ_CHECK(v.c3.size() == kSm2C3Bytes);
  FUZZ_CHECK(!v.c2.empty());
}

void checkReaders(Bytes data) {
  for (const bool tolerant : {false, true}) {
    auto v = readSm2CipherAsn1(data, tolerant);
    if (!v) {
      FUZZ_CHECK(isOneLineMessage(v.error().message));
      continue;
    }
    checkParts(*v);
    const bool regular = v->x == IntegerIrregularity::none && v->y == IntegerIrregularity::none;
    if (!tolerant || regular) {
      FUZZ_CHECK(encodeSm2Cipher(v->c1, v->c3, v->c2, CipherLayout::asn1, true) == std::vector<uint8_t>(data.begin(), data.end()));
    }
    if (tolerant) FUZZ_CHECK(regular == readSm2CipherAsn1(data, false).has_value());
  }
  for (const CipherLayout order : {CipherLayout::c1c3c2, CipherLayout::c1c2c3}) {
    auto v = readSm2CipherRaw(data, order);
    if (!v) {
      FUZZ_CHECK(isOneLineMessage(v.error().message));
      continue;
    }
    checkParts(*v);
    if (v->c1Form != C1Form::compressed) {
      const bool prefix = v->c1Form == C1Form::uncompressed;
      FUZZ_CHECK(encodeSm2Cipher(v->c1, v->c3, v->c2, order, prefix) == std::vector<uint8_t>(data.begin(), data.end()));
    }
  }
}

void checkDecryption(Bytes data, std::optional<CipherLayout> layout) {
  const Sm2Decryption d = decryptSm2Value(sampleKey(), data, layout);
  FUZZ_CHECK(d.sharedSecrets <= rawC1Readings(data).size() + 1);
  for (size_t i = 0; i + 1 < d.tried.size(); ++i) FUZZ_CHECK(d.tried[i].outcome != CipherTryOutcome::opened);
  if (!d.value) {
    FUZZ_CHECK(d.message.empty());
    for (const auto& t : d.tried) FUZZ_CHECK(t.outcome != CipherTryOutcome::opened);
    return;
  }
  FUZZ_CHECK(!d.tried.empty() && d.tried.back().outcome == CipherTryOutcome::opened);
  if (layout) FUZZ_CHECK(d.value->layout == *layout);
  checkParts(*d.value);
  // The message is the one C3 vouches for.
  const auto x2y2 = sm2SharedSecret(sampleKey(), d.value->c1);
  FUZZ_CHECK(x2y2.has_value());
  const SecureBytes mask = sm3Kdf(*x2y2, d.value->c2.size());
  FUZZ_CHECK(d.message.size() == d.value->c2.size());
  for (size_t i = 0; i < d.message.size(); ++i) FUZZ_CHECK(d.message[i] == (d.value->c2[i] ^ mask[i]));
  const auto c3 = Sm3Hasher().add(Bytes(*x2y2).first(32)).add(d.message).add(Bytes(*x2y2).last(32)).finish();
  FUZZ_CHECK(std::equal(c3.begin(), c3.end(), d.value->c3.begin()));
}

void checkRoundTrip(Bytes data) {
  if (data.empty() || data.size() > 4096) return;
  static constexpr CipherLayout kLayouts[] = {CipherLayout::asn1, CipherLayout::c1c3c2, CipherLayout::c1c2c3};
  const CipherLayout layout = kLayouts[data[0] % 3];
  const bool prefix = (data[0] & 0x10) != 0;
  const auto sealed = sm2Encrypt(sampleKey().publicKey(), data);
  FUZZ_CHECK(sealed.has_value());
  const std::vector<uint8_t> value = encodeSm2Cipher(sealed->c1, sealed->c3, sealed->c2, layout, prefix);
  const Sm2Decryption d = decryptSm2Value(sampleKey(), value, std::nullopt);
  FUZZ_CHECK(d.value.has_value());
  FUZZ_CHECK(d.value->layout == layout);
  FUZZ_CHECK(d.sharedSecrets == 1);
  FUZZ_CHECK(std::equal(d.message.begin(), d.message.end(), data.begin(), data.end()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Bytes input(data, size);
  checkReaders(input);
  checkDecryption(input, std::nullopt);
  for (const CipherLayout layout : {CipherLayout::asn1, CipherLayout::c1c3c2, CipherLayout::c1c2c3}) checkDecryption(input, layout);
  // The same bytes as a value typed in text (hex, base64).
  if (auto text = decodeValueText(asText(input))) {
    checkReaders(text->bytes);
    checkDecryption(text->bytes, std::nullopt);
  } else {
    FUZZ_CHECK(isOneLineMessage(text.error().message));
  }
  checkRoundTrip(input);
  return 0;
}
