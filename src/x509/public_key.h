// Subject public keys: decoded from a certificate by their algorithm, and the
// SubjectPublicKeyInfo of an elliptic-curve key written.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "crypto/bigint.h"
#include "crypto/curves.h"
#include "der/reader.h"

struct RSAPublicKey {
  BigInt n;
  BigInt e;
  friend bool operator==(const RSAPublicKey&, const RSAPublicKey&) = default;
};

struct DSAPublicKey {
  BigInt y;
  BigInt p;
  BigInt q;
  BigInt g;
  friend bool operator==(const DSAPublicKey&, const DSAPublicKey&) = default;
};

struct Ed25519PublicKey {
  std::array<uint8_t, 32> key{};
  friend bool operator==(const Ed25519PublicKey&, const Ed25519PublicKey&) = default;
};

// std::monostate: no key (an algorithm the decoder does not know).
using CertificatePublicKey = std::variant<std::monostate, ECPublicKey, RSAPublicKey, DSAPublicKey, Ed25519PublicKey>;

// The name of the key's type as messages show it; "<nil>" when there is none.
std::string_view publicKeyTypeName(const CertificatePublicKey& key);

// `keyOctets` are the subjectPublicKey bits, right-aligned; `parameters` the
// algorithm's parameters element, if any. An OID outside the key table gives
// no key (std::monostate) and no error; a key that does not decode gives its
// algorithm's message ("x509: invalid RSA modulus", "x509: failed to
// unmarshal elliptic curve point", ...).
Result<CertificatePublicKey> decodePublicKey(std::string_view algorithmOid,
                                             const std::optional<der::Element>& parameters,
                                             Bytes keyOctets);

// DER SubjectPublicKeyInfo (id-ecPublicKey with the named curve, uncompressed
// point in the curve's own coordinate size); nullopt for a point off its curve.
std::optional<std::vector<uint8_t>> encodeSubjectPublicKeyInfo(const ECPublicKey& key);
