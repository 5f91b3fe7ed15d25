#include "x509/public_key.h"

#include <algorithm>

#include "x509/algorithms.h"

namespace {

bool isPositive(const BigInt& v) { return !v.isZero() && !v.isNegative(); }

Result<CertificatePublicKey> decodeRsa(const std::optional<der::Element>& parameters, der::Bytes keyOctets) {
  static constexpr uint8_t kNullEncoding[] = {der::kNull, 0x00};
  if (!parameters || !std::ranges::equal(parameters->encoding, kNullEncoding)) {
    return fail("x509: RSA key missing NULL parameters");
  }
  der::Reader outer(keyOctets);
  auto key = outer.read(der::kSequence);
  if (!key || !outer.empty()) return fail("x509: invalid RSA public key");
  auto n = key->readBigInt();
  if (!n) return fail("x509: invalid RSA modulus");
  auto e = key->readInt64();
  if (!e) return fail("x509: invalid RSA public exponent");
  if (!isPositive(*n)) return fail("x509: RSA modulus is not a positive number");
  if (*e <= 0) return fail("x509: RSA public exponent is not a positive number");
  return RSAPublicKey{std::move(*n), BigInt::fromUint64(static_cast<uint64_t>(*e))};
}

// The named-curve OID in the parameters, if they are one.
std::optional<std::string> namedCurveOid(const std::optional<der::Element>& parameters) {
  if (!parameters || parameters->tag != der::kOid) return std::nullopt;
  auto oid = der::parseOid(parameters->content);
  if (!oid) return std::nullopt;
  return *oid;
}

// The uncompressed point 04 X Y of the curve's width, lying on the curve.
std::optional<ECPublicKey> unmarshalPoint(Curve curve, der::Bytes octets) {
  size_t width = coordinateBytes(curve);
  if (octets.size() != 1 + 2 * width || octets[0] != 0x04) return std::nullopt;
  ECPublicKey key;
  key.curve = curve;
  key.x = BigInt::fromUnsigned(octets.subspan(1, width));
  key.y = BigInt::fromUnsigned(octets.subspan(1 + width, width));
  if (!isOnCurve(curve, key.x, key.y)) return std::nullopt;
  return key;
}

Result<CertificatePublicKey> decodeEc(const std::optional<der::Element>& parameters, der::Bytes keyOctets) {
  auto oid = namedCurveOid(parameters);
  if (!oid) return fail("x509: invalid ECDSA parameters");
  auto curve = curveByOid(*oid);
  if (!curve) return fail("x509: unsupported elliptic curve");
  auto key = unmarshalPoint(*curve, keyOctets);
  if (!key) return fail("x509: failed to unmarshal elliptic curve point");
  return std::move(*key);
}

Result<CertificatePublicKey> decodeSm2(const std::optional<der::Element>& parameters, der::Bytes keyOctets) {
  auto oid = namedCurveOid(parameters);
  if (!oid) return fail("x509: invalid SM2 parameters");
  if (curveByOid(*oid) != Curve::SM2) return fail("x509: unsupported SM2 curve");
  auto key = unmarshalPoint(Curve::SM2, keyOctets);
  if (!key) return fail("x509: failed to unmarshal SM2 curve point");
  return std::move(*key);
}

Result<CertificatePublicKey> decodeEd25519(const std::optional<der::Element>& parameters, der::Bytes keyOctets) {
  if (parameters) return fail("x509: Ed25519 key encoded with illegal parameters");
  Ed25519PublicKey key;
  if (keyOctets.size() != key.key.size()) return fail("x509: wrong Ed25519 public key size");
  std::ranges::copy(keyOctets, key.key.begin());
  return key;
}

Result<CertificatePublicKey> decodeDsa(const std::optional<der::Element>& parameters, der::Bytes keyOctets) {
  der::Reader keyReader(keyOctets);
  auto y = keyReader.readBigInt();
  if (!y || !keyReader.empty()) return fail("x509: invalid DSA public key");
  if (!parameters || parameters->tag != der::kSequence) return fail("x509: invalid DSA parameters");
  der::Reader params(parameters->content);
  auto p = params.readBigInt();
  auto q = p ? params.readBigInt() : p;
  auto g = q ? params.readBigInt() : q;
  if (!g) return fail("x509: invalid DSA parameters");
  if (!isPositive(*y) || !isPositive(*p) || !isPositive(*q) || !isPositive(*g)) {
    return fail("x509: zero or negative DSA parameter");
  }
  return DSAPublicKey{std::move(*y), std::move(*p), std::move(*q), std::move(*g)};
}

}  // namespace

Result<CertificatePublicKey> decodePublicKey(std::string_view algorithmOid,
                                             const std::optional<der::Element>& parameters,
                                             der::Bytes keyOctets) {
  if (algorithmOid == oids::kRsaEncryption) return decodeRsa(parameters, keyOctets);
  if (algorithmOid == oids::kEcPublicKey) return decodeEc(parameters, keyOctets);
  if (algorithmOid == oids::kSM2) return decodeSm2(parameters, keyOctets);
  if (algorithmOid == oids::kEd25519) return decodeEd25519(parameters, keyOctets);
  if (algorithmOid == oids::kDsa) return decodeDsa(parameters, keyOctets);
  return Result<CertificatePublicKey>(std::in_place);  // no key
}

std::string_view publicKeyTypeName(const CertificatePublicKey& key) {
  struct Name {
    std::string_view operator()(const std::monostate&) const { return "<nil>"; }
    std::string_view operator()(const ECPublicKey&) const { return "ECPublicKey"; }
    std::string_view operator()(const RSAPublicKey&) const { return "RSAPublicKey"; }
    std::string_view operator()(const DSAPublicKey&) const { return "DSAPublicKey"; }
    std::string_view operator()(const Ed25519PublicKey&) const { return "Ed25519PublicKey"; }
  };
  return std::visit(Name{}, key);
}
