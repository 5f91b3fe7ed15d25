/*
 * Maps curve and algorithm identifiers to display names, settling the special cases here and
 * leaving the rest to algorithmName. The certificate overloads pass their fields to the overloads
 * taking the parts, so both give the same names.
 */
#include "display/algorithm_names.h"

#include "der/oids.h"

std::string_view curveName(Curve curve) {
  switch (curve) {
    case Curve::P224: return "P-224";
    case Curve::P256: return "P-256";
    case Curve::P384: return "P-384";
    case Curve::P521: return "P-521";
    case Curve::SM2: return "SM2";
  }
  return "SM2";
}

std::optional<std::string> signatureAlgorithmName(const ParsedCertificate& c) {
  return signatureAlgorithmName(c.signatureAlgorithm, c.signatureAlgorithmOid);
}

std::optional<std::string> publicKeyAlgorithmName(const ParsedCertificate& c) {
  return publicKeyAlgorithmName(c.publicKeyAlgorithm, c.publicKey);
}

std::optional<std::string> signatureAlgorithmName(SignatureAlgorithmId id, std::string_view oid) {
  switch (id) {
    case SignatureAlgorithmId::SM2WithSM3: return "SM2-SM3";
    case SignatureAlgorithmId::MD2WithRSA: return "MD2-RSA";
    case SignatureAlgorithmId::Unknown:
      // The id says nothing here, so the OID decides between a name and nullopt.
      if (oid == oids::kRsaPss) return "RSASSA-PSS";
      return std::nullopt;
    default: return algorithmName(id);
  }
}

std::optional<std::string> publicKeyAlgorithmName(PublicKeyAlgorithmId id, const CertificatePublicKey& key) {
  if (id == PublicKeyAlgorithmId::Unknown) return std::nullopt;
  // The key's curve outranks the id, but an Unknown id has already returned. A key of another type
  // makes get_if null and goes on to algorithmName.
  if (const auto* ec = std::get_if<ECPublicKey>(&key); ec != nullptr && ec->curve == Curve::SM2) return "SM2";
  return algorithmName(id);
}
