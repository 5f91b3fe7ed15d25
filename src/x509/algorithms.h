// Signature and public-key algorithm identification by OID and parameters.
#pragma once

#include <optional>
#include <string_view>

#include "x509/certificate.h"
#include "der/reader.h"

// The signature AlgorithmIdentifier's OID and its parameters element, if any.
// Never fails: anything not in the table gives Unknown.
SignatureAlgorithmId identifySignatureAlgorithm(std::string_view oid, const std::optional<der::Element>& parameters);

// The algorithm OID of a subjectPublicKeyInfo; Unknown when not in the table.
PublicKeyAlgorithmId identifyPublicKeyAlgorithm(std::string_view oid);

namespace oids {
inline constexpr std::string_view kRsaEncryption = "1.2.840.113549.1.1.1";
inline constexpr std::string_view kRsaPss = "1.2.840.113549.1.1.10";
inline constexpr std::string_view kMgf1 = "1.2.840.113549.1.1.8";
inline constexpr std::string_view kDsa = "1.2.840.10040.4.1";
inline constexpr std::string_view kEcPublicKey = "1.2.840.10045.2.1";
inline constexpr std::string_view kSM2 = "1.2.156.10197.1.301";
inline constexpr std::string_view kEd25519 = "1.3.101.112";
inline constexpr std::string_view kSha256 = "2.16.840.1.101.3.4.2.1";
inline constexpr std::string_view kSha384 = "2.16.840.1.101.3.4.2.2";
inline constexpr std::string_view kSha512 = "2.16.840.1.101.3.4.2.3";
}  // namespace oids
