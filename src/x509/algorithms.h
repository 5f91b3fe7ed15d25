// Signature and public-key algorithms: identified by OID and parameters, and
// named.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "der/reader.h"
#include "x509/signature_scheme.h"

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

// A row of the signature algorithms' table: the OID, the reports' id and
// name (empty: named by the id's number), and the scheme a verifier runs.
struct SignatureEntry {
  std::string_view oid;
  SignatureAlgorithmId id;
  std::string_view name;
  SignatureKind kind;
  HashAlgorithm hash;
};

// The table's row of an OID; nullptr for one not in it (RSASSA-PSS and
// Ed25519 among them: they are identified with their parameters).
const SignatureEntry* signatureEntry(std::string_view oid);

// The signature AlgorithmIdentifier's OID and its parameters element, if any.
// Never fails: anything not in the table gives Unknown; RSASSA-PSS is named
// with SHA-256, SHA-384 or SHA-512, MGF1 over the same hash, the hash's
// length as salt and trailer field 1 (readPssParameters), else Unknown.
SignatureAlgorithmId identifySignatureAlgorithm(std::string_view oid, const std::optional<der::Element>& parameters);

// The algorithm OID of a subjectPublicKeyInfo; Unknown when not in the table.
PublicKeyAlgorithmId identifyPublicKeyAlgorithm(std::string_view oid);

// The table name, or the id in decimal when it has none ("0", "1", "99").
std::string algorithmName(SignatureAlgorithmId id);
std::string algorithmName(PublicKeyAlgorithmId id);
