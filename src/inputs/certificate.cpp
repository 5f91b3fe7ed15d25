/*
 * Names an algorithm by the decimal value of its enumerator, and answers every certificate input
 * with the same malformed-certificate error, without reading it.
 */
#include "inputs/certificate.h"

std::string algorithmName(SignatureAlgorithmId id) { return std::to_string(static_cast<int>(id)); }
std::string algorithmName(PublicKeyAlgorithmId id) { return std::to_string(static_cast<int>(id)); }
std::string_view publicKeyTypeName(const CertificatePublicKey&) { return "<nil>"; }
Result<ParsedCertificate> decodeCertificate(std::span<const uint8_t>) { return fail("x509: malformed certificate"); }
Result<ParsedCertificate> parseCertificate(const std::string&) { return fail("x509: malformed certificate"); }
