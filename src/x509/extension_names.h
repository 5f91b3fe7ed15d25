// The names RFC 5280 gives to key-usage bits, CRL reason bits, extended key
// usages, extensions and access methods, for the renderers: one list each.
#pragma once

#include <array>
#include <string_view>

#include "der/oids.h"

// KeyUsage bit n (RFC 5280 4.2.1.3; bit 1 is contentCommitment in later
// editions of X.509).
inline constexpr std::array<std::string_view, 9> kKeyUsageNames = {
    "digitalSignature", "nonRepudiation", "keyEncipherment", "dataEncipherment", "keyAgreement",
    "keyCertSign",      "cRLSign",        "encipherOnly",    "decipherOnly",
};

// ReasonFlags bit n (RFC 5280 4.2.1.13).
inline constexpr std::array<std::string_view, 9> kReasonFlagNames = {
    "unused",     "keyCompromise",   "cACompromise",       "affiliationChanged", "superseded",
    "cessationOfOperation", "certificateHold", "privilegeWithdrawn", "aACompromise",
};

struct OidName {
  std::string_view oid;
  std::string_view name;
};

// Extended key usages (RFC 5280 4.2.1.12).
inline constexpr std::array<OidName, 7> kExtendedKeyUsageNames = {{
    {oids::kServerAuth, "serverAuth"},
    {oids::kClientAuth, "clientAuth"},
    {oids::kCodeSigning, "codeSigning"},
    {oids::kEmailProtection, "emailProtection"},
    {oids::kTimeStamping, "timeStamping"},
    {oids::kOcspSigning, "OCSPSigning"},
    {oids::kAnyExtendedKeyUsage, "anyExtendedKeyUsage"},
}};

// Extensions (RFC 5280 4.2).
inline constexpr std::array<OidName, 12> kExtensionNames = {{
    {oids::kAuthorityKeyId, "authorityKeyIdentifier"},
    {oids::kSubjectKeyId, "subjectKeyIdentifier"},
    {oids::kKeyUsage, "keyUsage"},
    {oids::kCertificatePolicies, "certificatePolicies"},
    {oids::kSubjectAltName, "subjectAltName"},
    {oids::kIssuerAltName, "issuerAltName"},
    {oids::kBasicConstraints, "basicConstraints"},
    {oids::kNameConstraints, "nameConstraints"},
    {oids::kExtKeyUsage, "extKeyUsage"},
    {oids::kCrlDistributionPoints, "cRLDistributionPoints"},
    {oids::kAuthorityInfoAccess, "authorityInfoAccess"},
    {oids::kSubjectInfoAccess, "subjectInfoAccess"},
}};

// Access methods (RFC 5280 4.2.2.1, 4.2.2.2) and policy qualifiers (4.2.1.4).
inline constexpr std::array<OidName, 6> kAccessMethodAndQualifierNames = {{
    {oids::kAccessOcsp, "ocsp"},
    {oids::kAccessCaIssuers, "caIssuers"},
    {oids::kAccessTimeStamping, "timeStamping"},
    {oids::kAccessCaRepository, "caRepository"},
    {oids::kCpsQualifier, "cps"},
    {oids::kUserNoticeQualifier, "unotice"},
}};

// The name of `oid` in `table`; empty when it has none.
template <size_t N>
constexpr std::string_view nameOf(const std::array<OidName, N>& table, std::string_view oid) {
  for (const auto& entry : table) {
    if (entry.oid == oid) return entry.name;
  }
  return {};
}
