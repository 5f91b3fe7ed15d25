// Key files in their other forms, each input given to every reader: SEC 1
// (with the fuzzing password 739058), SubjectPublicKeyInfo, hex text, and the
// SM2 enveloped key, opened with a fixed signing key (the tests' known scalar,
// which the envelope seeds are sealed for). Every private key read is d·G on
// its curve with d in [1, n-1]; every public key read lies on its curve, and
// its uncompressed form reads back, as SubjectPublicKeyInfo and (SM2) as hex,
// to the same point; an opened envelope gives the key of its own public key.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "export_check.h"
#include "fuzz_check.h"
#include "keys/enveloped_key.h"
#include "keys/key_hex.h"
#include "keys/public_key_input.h"
#include "keys/sec1_file.h"
#include "text/hex.h"
#include "x509/public_key.h"

namespace {

constexpr std::string_view kPassword = "739058";
constexpr std::string_view kSigningScalar = "7f8c2dbf3ffb3c9941a229206b032f8e3d24515532a3718cc60b25a59b5d7cb8";

const ECPrivateKey& signingKey() {
  static const ECPrivateKey key = privateKeyFromScalar(Curve::SM2, BigInt::fromUnsigned(*hexDecode(kSigningScalar))).value();
  return key;
}

// An SM2 point in its three hex forms reads back as itself.
void checkHexForms(const ECPublicKey& key) {
  const std::vector<uint8_t> u = uncompressedPoint(key, 32);
  std::vector<uint8_t> c(u.begin(), u.begin() + 33);
  c[0] = (u.back() & 1) ? 0x03 : 0x02;
  for (const std::string& text : {hexEncode(u, false), hexEncode(std::span(u).subspan(1), true), "0x" + hexEncode(c, false)}) {
    auto back = readPublicKeyHex(text);
    FUZZ_CHECK(back.has_value());
    FUZZ_CHECK(*back == key);
    auto typed = readKeyHex(text);
    FUZZ_CHECK(typed.has_value() && std::holds_alternative<ECPublicKey>(*typed));
  }
}

// Every public key read lies on its curve and reads back from its own
// SubjectPublicKeyInfo.
void checkPublicKey(const ECPublicKey& key) {
  FUZZ_CHECK(isOnCurve(key.curve, key.x, key.y));
  auto spki = encodeSubjectPublicKeyInfo(key);
  FUZZ_CHECK(spki.has_value());
  auto back = readSubjectPublicKeyInfo(*spki);
  FUZZ_CHECK(back.has_value());
  FUZZ_CHECK(back->key == key);
  FUZZ_CHECK(!back->compressed && back->form == FileForm::der);
  if (key.curve == Curve::SM2) checkHexForms(key);
}

void sec1(Bytes input) {
  auto key = readSec1Key(input, asBytes(kPassword));
  if (!key) {
    FUZZ_CHECK(isOneLineMessage(key.error().message));
    return;
  }
  checkKey(key->key);
  checkExportsRoundTrip(key->key);
  if (key->label == "SM2 PRIVATE KEY") FUZZ_CHECK(key->key.curve() == Curve::SM2);
  checkPublicKey(key->key.publicKey());
}

void spki(Bytes input) {
  auto key = readSubjectPublicKeyInfo(input);
  if (!key) {
    FUZZ_CHECK(isOneLineMessage(key.error().message));
    return;
  }
  checkPublicKey(key->key);
}

// Typed hex is a point on the SM2 curve, a key with D in [1, n-1], or an
// error; a point only when readPublicKeyHex reads it too.
void hexText(Bytes input) {
  const std::string_view text = asText(input);
  auto typed = readKeyHex(text);
  if (!typed) {
    FUZZ_CHECK(isOneLineMessage(typed.error().message));
    return;
  }
  if (const auto* key = std::get_if<ECPrivateKey>(&*typed)) {
    FUZZ_CHECK(key->curve() == Curve::SM2);
    checkKey(*key);
    return;
  }
  const ECPublicKey& point = std::get<ECPublicKey>(*typed);
  auto alone = readPublicKeyHex(text);
  FUZZ_CHECK(alone.has_value() && *alone == point);
  FUZZ_CHECK(point.curve == Curve::SM2);
  checkPublicKey(point);
}

void envelope(Bytes input) {
  auto envelope = readEnvelopedKey(input);
  if (!envelope) {
    FUZZ_CHECK(isOneLineMessage(envelope.error().message));
    return;
  }
  const size_t field = envelope->encryptedPrivateKey.size();
  FUZZ_CHECK(field == kEnvelopeScalarBytes || field == kEnvelopeScalarFieldBytes);
  checkPublicKey(envelope->publicKey);
  auto key = openEnvelopedKey(*envelope, signingKey());
  if (!key) {
    FUZZ_CHECK(isOneLineMessage(key.error().message));
    return;
  }
  checkKey(*key);
  FUZZ_CHECK(key->publicKey() == envelope->publicKey);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Bytes input(data, size);
  sec1(input);
  spki(input);
  hexText(input);
  envelope(input);
  return 0;
}
