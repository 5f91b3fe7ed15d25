/*
 * Turns the key bits of a certificate into a typed key and writes elliptic-curve keys back to DER.
 * decodePublicKey picks a decoder by algorithm OID; each decoder settles the parameters its
 * algorithm demands as well as the key octets, and returns either a key or a message. The RSA and
 * DSA decoders read through der::Reader objects sharing one der::Status, so reading runs on after
 * a fault and the outcome is decided once, at status.result. The other decoders return at their
 * first failure.
 */
#include "x509/public_key.h"

#include <algorithm>

#include "der/algorithm_identifier.h"
#include "der/oids.h"
#include "der/writer.h"

namespace {

// Zero and negative numbers both fail, which works only because readInteger keeps the sign of the
// DER INTEGER.
bool isPositive(const BigInt& v) { return !v.isZero() && !v.isNegative(); }

BigInt readInteger(der::Reader& in, std::string_view field = {}) { return BigInt::fromSigned(in.integer(field)); }

Result<CertificatePublicKey> decodeRsa(const std::optional<der::Element>& parameters, Bytes keyOctets) {
  // The parameters must be present and be exactly the two octets 05 00; leaving them out is
  // refused just as another value is.
  static constexpr uint8_t kNullEncoding[] = {der::kNull, 0x00};
  if (!parameters || !std::ranges::equal(parameters->encoding, kNullEncoding)) {
    return fail("x509: RSA key missing NULL parameters");
  }
  der::Status status;
  der::Reader outer(keyOctets, status);
  der::Reader key = outer.enter(der::kSequence, "x509: invalid RSA public key");
  // Nothing may follow the SEQUENCE inside the key bits.
  outer.expectEnd("x509: invalid RSA public key");
  BigInt n = readInteger(key, "x509: invalid RSA modulus");
  int64_t e = key.int64("x509: invalid RSA public exponent");
  if (!isPositive(n)) status.refuse("x509: RSA modulus is not a positive number");
  if (e <= 0) status.refuse("x509: RSA public exponent is not a positive number");
  // The key is built before the status is looked at: with e = -1 the cast still runs and gives
  // 2^64 - 1, and it is the refusal above that keeps such a key from being returned.
  return status.result<CertificatePublicKey>(RSAPublicKey{std::move(n), BigInt::fromUint64(static_cast<uint64_t>(e))});
}

// The uncompressed point 04 X Y of the curve's width, lying on the curve: a
// certificate's key is never read compressed.
std::optional<ECPublicKey> unmarshalPoint(Curve curve, Bytes octets) {
  // The emptiness test must come first, as octets[0] is read right after it.
  if (octets.empty() || octets[0] != 0x04) return std::nullopt;
  return decodePoint(curve, octets);
}

Result<CertificatePublicKey> decodeEc(const std::optional<der::Element>& parameters, Bytes keyOctets) {
  auto named = der::parametersOid(parameters);
  if (!named) return fail("x509: invalid ECDSA parameters");
  // The curve found may also be SM2: such a key comes out as an ECPublicKey like the others, and
  // its curve field alone tells it apart later.
  auto curve = curveByOid(*named);
  if (!curve) return fail("x509: unsupported elliptic curve");
  auto key = unmarshalPoint(*curve, keyOctets);
  if (!key) return fail("x509: failed to unmarshal elliptic curve point");
  return std::move(*key);
}

Result<CertificatePublicKey> decodeSm2(const std::optional<der::Element>& parameters, Bytes keyOctets) {
  auto named = der::parametersOid(parameters);
  if (!named) return fail("x509: invalid SM2 parameters");
  // curveByOid gives an optional, and an empty one compares unequal to Curve::SM2, so an unknown
  // curve is refused by this same test.
  if (curveByOid(*named) != Curve::SM2) return fail("x509: unsupported SM2 curve");
  auto key = unmarshalPoint(Curve::SM2, keyOctets);
  if (!key) return fail("x509: failed to unmarshal SM2 curve point");
  return std::move(*key);
}

Result<CertificatePublicKey> decodeEd25519(const std::optional<der::Element>& parameters, Bytes keyOctets) {
  // Even a NULL element counts as parameters here, the opposite of the RSA rule.
  if (parameters) return fail("x509: Ed25519 key encoded with illegal parameters");
  Ed25519PublicKey key;
  // The length must be checked before the copy, since the target is a fixed array of 32 octets.
  if (keyOctets.size() != key.key.size()) return fail("x509: wrong Ed25519 public key size");
  std::ranges::copy(keyOctets, key.key.begin());
  return key;
}

// The key octets hold just the INTEGER y; p, q and g come from the algorithm parameters, a
// SEQUENCE read in that order.
Result<CertificatePublicKey> decodeDsa(const std::optional<der::Element>& parameters, Bytes keyOctets) {
  der::Status status;
  der::Reader keyReader(keyOctets, status);
  DSAPublicKey key;
  key.y = readInteger(keyReader, "x509: invalid DSA public key");
  keyReader.expectEnd("x509: invalid DSA public key");
  if (!parameters || parameters->tag != der::kSequence) status.refuse("x509: invalid DSA parameters");
  // Absent parameters are read as empty content so that the code below needs no branch; the
  // refusal above has already settled the result.
  der::Reader params = keyReader.over(parameters ? parameters->content : Bytes());
  for (BigInt* v : {&key.p, &key.q, &key.g}) *v = readInteger(params, "x509: invalid DSA parameters");
  if (!isPositive(key.y) || !isPositive(key.p) || !isPositive(key.q) || !isPositive(key.g)) {
    status.refuse("x509: zero or negative DSA parameter");
  }
  return status.result<CertificatePublicKey>(std::move(key));
}

}  // namespace

Result<CertificatePublicKey> decodePublicKey(std::string_view algorithmOid,
                                             const std::optional<der::Element>& parameters,
                                             Bytes keyOctets) {
  if (algorithmOid == oids::kRsaEncryption) return decodeRsa(parameters, keyOctets);
  if (algorithmOid == oids::kEcPublicKey) return decodeEc(parameters, keyOctets);
  if (algorithmOid == oids::kSm2) return decodeSm2(parameters, keyOctets);
  if (algorithmOid == oids::kEd25519) return decodeEd25519(parameters, keyOctets);
  if (algorithmOid == oids::kDsa) return decodeDsa(parameters, keyOctets);
  // An unknown algorithm is a success holding std::monostate, the variant's first alternative, so
  // callers must tell "no key" apart from an error.
  return Result<CertificatePublicKey>(std::in_place);  // no key
}

std::string_view publicKeyTypeName(const CertificatePublicKey& key) {
  // One overload per alternative of CertificatePublicKey: std::visit needs a match for each, so a
  // new key type needs its own line here.
  struct Name {
    std::string_view operator()(const std::monostate&) const { return "<nil>"; }
    std::string_view operator()(const ECPublicKey&) const { return "ECPublicKey"; }
    std::string_view operator()(const RSAPublicKey&) const { return "RSAPublicKey"; }
    std::string_view operator()(const DSAPublicKey&) const { return "DSAPublicKey"; }
    std::string_view operator()(const Ed25519PublicKey&) const { return "Ed25519PublicKey"; }
  };
  return std::visit(Name{}, key);
}

std::optional<std::vector<uint8_t>> encodeSubjectPublicKeyInfo(const ECPublicKey& key) {
  // Checked before anything is written, so a point off its curve yields no partial encoding.
  if (!isOnCurve(key.curve, key.x, key.y)) return std::nullopt;
  der::Writer w;
  w.addConstructed(der::kSequence, [&](der::Writer& spki) {
    spki.addConstructed(der::kSequence, [&](der::Writer& algorithm) {
      // The algorithm is id-ecPublicKey for an SM2 key too, with the curve named by the second
      // OID; read back, it goes through decodeEc and not decodeSm2.
      algorithm.addOid(oids::kEcPublicKey);
      algorithm.addOid(curveOid(key.curve));
    });
    // The coordinate size is fixed by the curve, not by the value: on a 256-bit curve the point
    // takes 1 + 32 + 32 = 65 octets.
    spki.addBitString(uncompressedPoint(key, coordinateBytes(key.curve)));
  });
  return w.take();
}
