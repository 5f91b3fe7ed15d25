// Signature and public-key algorithms: identified by OID and parameters, and
// named.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "der/reader.h"

enum class SignatureAlgorithmId : int {
  Unknown = 0,
  MD2WithRSA = 1,
  MD5WithRSA = 2,
  SHA1WithRSA = 3,
  SHA256WithRSA = 4,
  SHA384WithRSA = 5,
  SHA512WithRSA = 6,
  DSAWithSHA1 = 7,
  DSAWithSHA256 = 8,
  ECDSAWithSHA1 = 9,
  ECDSAWithSHA256 = 10,
  ECDSAWithSHA384 = 11,
  ECDSAWithSHA512 = 12,
  SHA256WithRSAPSS = 13,
  SHA384WithRSAPSS = 14,
  SHA512WithRSAPSS = 15,
  PureEd25519 = 16,
  SM2WithSM3 = 99,
};

enum class PublicKeyAlgorithmId : int {
  Unknown = 0,
  RSA = 1,
  DSA = 2,
  ECDSA = 3,
  Ed25519 = 4,
};

// The signature AlgorithmIdentifier's OID and its parameters element, if any.
// Never fails: anything not in the table gives Unknown.
SignatureAlgorithmId identifySignatureAlgorithm(std::string_view oid, const std::optional<der::Element>& parameters);

// The algorithm OID of a subjectPublicKeyInfo; Unknown when not in the table.
PublicKeyAlgorithmId identifyPublicKeyAlgorithm(std::string_view oid);

// The table name, or the id in decimal when it has none ("0", "1", "99").
std::string algorithmName(SignatureAlgorithmId id);
std::string algorithmName(PublicKeyAlgorithmId id);
