/*
 * Turns parsed certificates, keys, requests and containers into the plain data that the renderers
 * read. The larger builders rest on the smaller: a container's certificates and keys pass through
 * the certificate and private key builders, which in turn use the public key one. Most take their
 * input by value and move it into the result, so whatever is derived from it has to be computed
 * before the move. Fingerprints and the default Z value are separate calls, made only where they
 * are wanted.
 */
#include "facts/findings.h"

#include <utility>

#include "crypto/digests.h"
#include "crypto/sm2.h"
#include "x509/public_key.h"

namespace {

// Key usage bits (RFC 5280 4.2.1.3).
enum : size_t { kDigitalSignature = 0, kNonRepudiation = 1, kKeyEncipherment = 2, kDataEncipherment = 3, kKeyAgreement = 4 };

}  // namespace

// The first key usage extension decides, and any other key type or a missing extension gives none.
CertificateRole certificateRole(const ParsedCertificate& certificate) {
  const auto* ec = std::get_if<ECPublicKey>(&certificate.publicKey);
  if (ec == nullptr || ec->curve != Curve::SM2) return CertificateRole::none;
  for (const auto& e : certificate.extensions) {
    const auto* usage = std::get_if<KeyUsage>(&e.detail);
    if (usage == nullptr) continue;
    const BitStringValue& bits = usage->bits;
    const bool signs = bits.test(kDigitalSignature) || bits.test(kNonRepudiation);
    const bool enciphers = bits.test(kKeyEncipherment) || bits.test(kDataEncipherment) || bits.test(kKeyAgreement);
    if (signs && !enciphers) return CertificateRole::signing;
    // Only digitalSignature rules out encryption here: nonRepudiation with keyEncipherment is
    // encryption, while digitalSignature with keyEncipherment fits neither test and gives none.
    if (enciphers && !bits.test(kDigitalSignature)) return CertificateRole::encryption;
    return CertificateRole::none;
  }
  return CertificateRole::none;
}

CertificateFacts certificateFacts(ParsedCertificate certificate, int64_t now) {
  CertificateFacts f;
  f.secondsLeft = toUnixSeconds(certificate.notAfter) - now;
  // Both ends of the validity are inclusive: at the exact end 0 seconds are left and the
  // certificate has not expired; one second later the value is -1 and it has.
  f.expired = f.secondsLeft < 0;
  f.notYetValid = now < toUnixSeconds(certificate.notBefore);
  if (const auto* ec = std::get_if<ECPublicKey>(&certificate.publicKey)) f.publicKey = publicKeyFacts(*ec);
  f.role = certificateRole(certificate);
  // The move comes last, since the lines above still read the certificate.
  f.certificate = std::move(certificate);
  return f;
}

Fingerprints fingerprintsOf(const ParsedCertificate& certificate) {
  return Fingerprints{digestOf(HashAlgorithm::sha256, certificate.der), digestOf(HashAlgorithm::sm3, certificate.der),
                      digestOf(HashAlgorithm::sha1, certificate.der)};
}

std::optional<std::vector<uint8_t>> defaultZaOf(const ParsedCertificate& certificate) {
  const auto* ec = std::get_if<ECPublicKey>(&certificate.publicKey);
  if (ec == nullptr || ec->curve != Curve::SM2) return std::nullopt;
  auto za = sm2Za(*ec, asBytes(kDefaultSm2Id));
  // No value is also the answer when Z cannot be computed for the key.
  if (!za) return std::nullopt;
  return std::vector<uint8_t>(za->begin(), za->end());
}

PublicKeyFacts publicKeyFacts(const ECPublicKey& key) { return {key, encodeSubjectPublicKeyInfo(key)}; }

PrivateKeyFacts privateKeyFacts(const ECPrivateKey& key) { return {key.d(), publicKeyFacts(key.publicKey())}; }

PrivateKeyFacts privateKeyFacts(const SM2PrivateKey& key) { return {key.d(), publicKeyFacts(key.publicKey())}; }

Pkcs12Facts pkcs12Facts(Pkcs12File file, int64_t now) {
  Pkcs12Facts f;
  f.mac = std::move(file.mac);
  f.schemes = std::move(file.schemes);
  f.skipped = file.skipped;
  for (auto& c : file.certificates) {
    // One entry is added for each certificate in file order, so the certificate indices that the
    // keys hold still point to the right entries.
    f.certificates.push_back({certificateFacts(std::move(c.certificate), now), std::move(c.friendlyName), std::move(c.localKeyId)});
  }
  for (auto& k : file.keys) {
    Pkcs12KeyFacts key;
    key.kind = k.key.kind;
    key.modulusBits = k.key.modulusBits;
    key.friendlyName = std::move(k.friendlyName);
    key.localKeyId = std::move(k.localKeyId);
    key.scheme = k.scheme;
    key.certificate = k.certificate;
    // A certificate alone is not enough: the match must also come from comparing public keys.
    key.byKey = k.certificate && k.certificateMatch == KeyCertificateMatch::matches;
    if (k.key.ec) key.ec = privateKeyFacts(*k.key.ec);
    f.keys.push_back(std::move(key));
  }
  return f;
}

// ---- requests (csr, show) ----

RequestFacts madeRequestFacts(CertificationRequest request, const std::optional<std::string>& sm2Id) {
  RequestFacts f;
  f.defaultSm2Id = !sm2Id.has_value();
  // Only an absent identifier becomes the default; an empty one that was given stays empty.
  f.sm2Id = sm2Id.value_or(std::string(kDefaultSm2Id));
  if (const auto* ec = std::get_if<ECPublicKey>(&request.publicKey)) f.publicKey = publicKeyFacts(*ec);
  // Set without any check, so this suits only a request just signed; requestFacts overwrites it.
  f.signature = SignatureCheck::valid;
  f.request = std::move(request);
  return f;
}

RequestFacts requestFacts(CertificationRequest request, const std::optional<std::string>& sm2Id) {
  RequestFacts f = madeRequestFacts(std::move(request), sm2Id);
  // The request has been moved into the result, so it is read from there from now on.
  const CertificationRequest& r = f.request;
  f.signature = checkRequestSignature(r, asBytes(f.sm2Id));
  // An unsupported signature is not tried again, as another identifier would not change that.
  if (f.signature == SignatureCheck::invalid && r.signatureAlgorithm == SignatureAlgorithmId::SM2WithSM3) {
    // Only after a failure: what the signature verifies with instead.
    f.validWithDefaultId = checkRequestSignature(r, asBytes(kDefaultSm2Id)) == SignatureCheck::valid;
    f.validWithEmptyId = checkRequestSignature(r, {}) == SignatureCheck::valid;
  }
  return f;
}

BundleFacts bundleFacts(const CertificateBundle& bundle) { return {bundle.gmt0010, bundle.crls, bundle.signers}; }
