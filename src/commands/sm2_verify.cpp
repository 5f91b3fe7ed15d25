// sm2-verify: an SM2 signature checked as asked (the identifier given or the
// default, e = SM3(Z || M), the signature's form by its content); when that
// fails, the other readings people get wrong, one verification each, and
// which of them verifies.
#include "commands/commands.h"
#include "commands/sm2_inputs.h"
#include "crypto/sm2.h"
#include "keys/sm2_values.h"
#include "text/hex.h"

namespace {

bool isBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The digests of the data's other readings, all in one pass over it.
class OtherDigests {
 public:
  OtherDigests(const std::optional<Sm2Bytes32>& zDefault, const std::optional<Sm2Bytes32>& zEmpty, const Sm2Bytes32& z) {
    if (zDefault) withDefaultId_.emplace().add(*zDefault);
    if (zEmpty) withEmptyId_.emplace().add(*zEmpty);
    hexLower_.add(z);
    hexUpper_.add(z);
    hexDecoded_.add(z);
  }

  void add(Bytes piece) {
    if (withDefaultId_) withDefaultId_->add(piece);
    if (withEmptyId_) withEmptyId_->add(piece);
    withoutZ_.add(piece);
    const std::string lower = hexEncode(piece, false);
    hexLower_.add(asBytes(lower));
    const std::string upper = hexEncode(piece, true);
    hexUpper_.add(asBytes(upper));
    upperDiffers_ = upperDiffers_ || lower != upper;
    decodeHex(piece);
    number_.add(piece);
    length_ += piece.size();
  }

  std::optional<Sm2Digest> withDefaultId() { return finished(withDefaultId_); }
  std::optional<Sm2Digest> withEmptyId() { return finished(withEmptyId_); }
  Sm2Digest withoutZ() { return withoutZ_.finish(); }
  Sm2Digest hexLower() { return hexLower_.finish(); }
  // Only when the upper-case text differs from the lower-case one.
  std::optional<Sm2Digest> hexUpper() {
    if (!upperDiffers_) return std::nullopt;
    return hexUpper_.finish();
  }
  // Only when the data is hex text: digits in pairs, blanks between them.
  std::optional<Sm2Digest> hexDecoded() {
    if (!decodable_ || pending_ >= 0 || !anyDigit_) return std::nullopt;
    return hexDecoded_.finish();
  }
  // e as the data itself, as a number modulo n: what a signer that does not
  // hash its message signs (for 32 bytes of data, those bytes).
  std::optional<Sm2Digest> dataItself() const {
    if (length_ == 0) return std::nullopt;
    return number_.value();
  }
  uint64_t length() const { return length_; }

 private:
  static std::optional<Sm2Digest> finished(std::optional<Sm3Hasher>& h) {
    if (!h) return std::nullopt;
    return h->finish();
  }

  void decodeHex(Bytes piece) {
    if (!decodable_) return;
    std::vector<uint8_t> bytes;
    bytes.reserve(piece.size() / 2);
    for (uint8_t c : piece) {
      if (isBlank(c)) continue;
      const int v = hexDigitValue(static_cast<char>(c));
      if (v < 0) {
        decodable_ = false;
        return;
      }
      anyDigit_ = true;
      if (pending_ < 0) {
        pending_ = v;
      } else {
        bytes.push_back(static_cast<uint8_t>(pending_ << 4 | v));
        pending_ = -1;
      }
    }
    hexDecoded_.add(bytes);
  }

  std::optional<Sm3Hasher> withDefaultId_, withEmptyId_;
  Sm3Hasher withoutZ_, hexLower_, hexUpper_, hexDecoded_;
  bool upperDiffers_ = false;
  bool decodable_ = true, anyDigit_ = false;
  int pending_ = -1;
  Sm2NumberModOrder number_;
  uint64_t length_ = 0;
};

// One verification per reading, in the fixed order; the first that
// verifies ends the list.
class Readings {
 public:
  Readings(const ECPublicKey& key, Sm2VerifyFacts& facts) : key_(key), facts_(facts) {}

  // Whether the search is over (a reading verified).
  bool done() const { return facts_.verifiesAs.has_value(); }

  void tryDigest(Sm2Reading reading, const std::optional<Sm2Digest>& e) {
    if (e) trySignature(reading, *e, facts_.r, facts_.s);
  }

  void trySignature(Sm2Reading reading, const Sm2Digest& e, const BigInt& r, const BigInt& s) {
    if (done()) return;
    const bool verifies = sm2VerifyDigest(key_, e, r, s);
    facts_.readings.push_back(Sm2ReadingResult{reading, verifies});
    if (verifies) facts_.verifiesAs = reading;
  }

 private:
  const ECPublicKey& key_;
  Sm2VerifyFacts& facts_;
};

std::optional<Sm2Bytes32> zFor(const ECPublicKey& key, const Sm2IdFacts& asked, std::string_view id) {
  if (asked.id == id) return std::nullopt;  // the reading asked for already
  return sm2Za(key, asBytes(id));
}

// The other readings, when the one asked for failed.
void tryOtherReadings(const Options& options, const ECPublicKey& key, Bytes signature, const std::optional<Sm2Digest>& given,
                      Sm2VerifyFacts& facts) {
  Readings readings(key, facts);
  if (auto other = otherReading(signature, facts.form)) {
    readings.trySignature(Sm2Reading::otherForm, facts.e, other->r, other->s);
  }
  if (!facts.data) {
    // Only a digest: perhaps it was signed as the message.
    MessageDigest asMessage(facts.z);
    asMessage.add(*given);
    readings.tryDigest(Sm2Reading::digestAsMessage, asMessage.finish());
    return;
  }
  if (readings.done()) return;
  OtherDigests digests(zFor(key, facts.id, kDefaultSm2Id), zFor(key, facts.id, ""), facts.z);
  auto again = feedData(options, [&](Bytes piece) { digests.add(piece); });
  if (!again || digests.length() != facts.data->length) {
    // The data cannot be read again (a pipe): its readings are not tried.
    facts.dataReadAgain = false;
  } else {
    readings.tryDigest(Sm2Reading::defaultId, digests.withDefaultId());
    readings.tryDigest(Sm2Reading::emptyId, digests.withEmptyId());
    readings.tryDigest(Sm2Reading::withoutZ, digests.withoutZ());
    readings.tryDigest(Sm2Reading::hexText, digests.hexLower());
    readings.tryDigest(Sm2Reading::upperHexText, digests.hexUpper());
    readings.tryDigest(Sm2Reading::hexDecoded, digests.hexDecoded());
    readings.tryDigest(Sm2Reading::dataAsDigest, digests.dataItself());
  }
  readings.tryDigest(Sm2Reading::givenDigest, given);
}

}  // namespace

Findings cmdSm2Verify(const Options& options) {
  Findings f = findingsOfKeyInput(options);
  auto id = sm2IdOf(options);
  if (!id) return failed(std::move(f), std::move(id.error()));
  Sm2VerifyFacts facts;
  facts.id = std::move(*id);
  auto key = sm2PublicKeyInput(options, facts.key);
  if (!key) return failed(std::move(f), std::move(key.error()));
  auto value = valueOf("--sig", *options.sigValue, facts.value);
  if (!value) return failed(std::move(f), std::move(value.error()));
  auto sig = readSm2Signature(value->bytes);
  if (!sig) {
    return failed(std::move(f), Error{"--sig: " + notAValue(*value, "签名", sig.error().message), ErrorKind::malformed});
  }
  facts.form = sig->form;
  facts.r = std::move(sig->r);
  facts.s = std::move(sig->s);
  std::optional<Sm2Digest> given;
  if (options.digestHex) {
    auto e = digestOf(*options.digestHex);
    if (!e) return failed(std::move(f), std::move(e.error()));
    given = *e;
    facts.digestGiven = true;
  }
  facts.z = *sm2Za(*key, asBytes(facts.id.id));
  if (hasData(options)) {
    MessageDigest digest(facts.z);
    auto data = feedData(options, [&](Bytes piece) { digest.add(piece); });
    if (!data) return failed(std::move(f), std::move(data.error()));
    facts.data = std::move(*data);
    facts.e = digest.finish();
  } else {
    facts.e = *given;
  }
  facts.verified = sm2VerifyDigest(*key, facts.e, facts.r, facts.s);
  if (!facts.verified) tryOtherReadings(options, *key, value->bytes, given, facts);
  f.negative = !facts.verified;
  f.sm2Verify = std::move(facts);
  return f;
}
