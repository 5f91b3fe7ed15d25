// The names of curves and algorithms as the findings show them: the true
// name of each (the sm2-info report has display substitutes of its own).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "crypto/curves.h"
#include "x509/certificate.h"

// "SM2", "P-224", "P-256", "P-384", "P-521".
std::string_view curveName(Curve curve);

// The certificate's signature algorithm: the names of the algorithm table
// ("SHA256-RSA", "ECDSA-SHA256"), "SM2-SM3" for SM2 with SM3, "MD2-RSA",
// "RSASSA-PSS" for PSS with other parameters than the table's; nullopt for an
// algorithm the program does not know.
std::optional<std::string> signatureAlgorithmName(const ParsedCertificate& certificate);

// The key algorithm's name: "SM2" for a key on the SM2 curve (under either
// OID), else the table's ("ECDSA" for an elliptic-curve key of another curve,
// "RSA", "DSA", "Ed25519"); nullopt for one the program does not know.
std::optional<std::string> publicKeyAlgorithmName(const ParsedCertificate& certificate);

// The same names from the parts a certification request has as well.
std::optional<std::string> signatureAlgorithmName(SignatureAlgorithmId id, std::string_view oid);
std::optional<std::string> publicKeyAlgorithmName(PublicKeyAlgorithmId id, const CertificatePublicKey& key);
