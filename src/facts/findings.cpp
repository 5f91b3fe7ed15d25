#include "facts/findings.h"

#include <utility>

#include "crypto/digests.h"
#include "x509/public_key.h"

CertificateFacts certificateFacts(ParsedCertificate certificate, int64_t now) {
  CertificateFacts f;
  f.expired = now > toUnixSeconds(certificate.notAfter);
  f.fingerprints.sha256 = digestOf(HashAlgorithm::sha256, certificate.der);
  f.fingerprints.sm3 = digestOf(HashAlgorithm::sm3, certificate.der);
  f.fingerprints.sha1 = digestOf(HashAlgorithm::sha1, certificate.der);
  f.certificate = std::move(certificate);
  return f;
}

PublicKeyFacts publicKeyFacts(const ECPublicKey& key) { return {key, encodeSubjectPublicKeyInfo(key)}; }

PrivateKeyFacts privateKeyFacts(ECPrivateKey key) {
  PublicKeyFacts publicKey = publicKeyFacts(key.publicKey);
  return {std::move(key), std::move(publicKey)};
}
