#include "x509/algorithms.h"

#include <array>
#include <cstdint>

namespace {

struct SignatureEntry {
  std::string_view oid;
  SignatureAlgorithmId id;
  std::string_view name;  // empty: named by its number
};

// RSASSA-PSS and Ed25519 are identified with their parameters (below).
constexpr std::array<SignatureEntry, 14> kSignatures = {{
    {"1.2.840.113549.1.1.2", SignatureAlgorithmId::MD2WithRSA, ""},
    {"1.2.840.113549.1.1.4", SignatureAlgorithmId::MD5WithRSA, "MD5-RSA"},
    {"1.2.840.113549.1.1.5", SignatureAlgorithmId::SHA1WithRSA, "SHA1-RSA"},
    {"1.3.14.3.2.29", SignatureAlgorithmId::SHA1WithRSA, "SHA1-RSA"},
    {"1.2.840.113549.1.1.11", SignatureAlgorithmId::SHA256WithRSA, "SHA256-RSA"},
    {"1.2.840.113549.1.1.12", SignatureAlgorithmId::SHA384WithRSA, "SHA384-RSA"},
    {"1.2.840.113549.1.1.13", SignatureAlgorithmId::SHA512WithRSA, "SHA512-RSA"},
    {"1.2.840.10040.4.3", SignatureAlgorithmId::DSAWithSHA1, "DSA-SHA1"},
    {"2.16.840.1.101.3.4.3.2", SignatureAlgorithmId::DSAWithSHA256, "DSA-SHA256"},
    {"1.2.840.10045.4.1", SignatureAlgorithmId::ECDSAWithSHA1, "ECDSA-SHA1"},
    {"1.2.840.10045.4.3.2", SignatureAlgorithmId::ECDSAWithSHA256, "ECDSA-SHA256"},
    {"1.2.840.10045.4.3.3", SignatureAlgorithmId::ECDSAWithSHA384, "ECDSA-SHA384"},
    {"1.2.840.10045.4.3.4", SignatureAlgorithmId::ECDSAWithSHA512, "ECDSA-SHA512"},
    {"1.2.156.10197.1.501", SignatureAlgorithmId::SM2WithSM3, ""},
}};

struct PublicKeyEntry {
  std::string_view oid;
  PublicKeyAlgorithmId id;
};

constexpr std::array<PublicKeyEntry, 5> kPublicKeys = {{
    {oids::kRsaEncryption, PublicKeyAlgorithmId::RSA},
    {oids::kDsa, PublicKeyAlgorithmId::DSA},
    {oids::kEcPublicKey, PublicKeyAlgorithmId::ECDSA},
    {oids::kSM2, PublicKeyAlgorithmId::ECDSA},
    {oids::kEd25519, PublicKeyAlgorithmId::Ed25519},
}};

struct PssVariant {
  std::string_view hash;
  int64_t saltLength;
  SignatureAlgorithmId id;
};

constexpr std::array<PssVariant, 3> kPssVariants = {{
    {oids::kSha256, 32, SignatureAlgorithmId::SHA256WithRSAPSS},
    {oids::kSha384, 48, SignatureAlgorithmId::SHA384WithRSAPSS},
    {oids::kSha512, 64, SignatureAlgorithmId::SHA512WithRSAPSS},
}};

// An AlgorithmIdentifier element whose parameters are absent or NULL: its OID.
std::optional<std::string> oidWithNullParameters(const der::Element& e) {
  if (e.tag != der::kSequence) return std::nullopt;
  der::Reader r(e.content);
  auto oid = r.readOid();
  if (!oid) return std::nullopt;
  if (!r.empty()) {
    auto null = r.readElement(der::kNull);
    if (!null || !null->content.empty() || !r.empty()) return std::nullopt;
  }
  return *oid;
}

// The one element inside an [n] EXPLICIT wrapper.
std::optional<der::Element> explicitInner(const der::Element& wrapper) {
  der::Reader r(wrapper.content);
  auto e = r.readElement();
  if (!e || !r.empty()) return std::nullopt;
  return *e;
}

std::optional<int64_t> explicitInteger(const der::Element& wrapper) {
  auto inner = explicitInner(wrapper);
  if (!inner || inner->tag != der::kInteger) return std::nullopt;
  auto v = der::parseInt64(inner->content);
  if (!v) return std::nullopt;
  return *v;
}

// RSASSA-PSS-params (RFC 4055) with SHA-256, SHA-384 or SHA-512, MGF1 over the
// same hash, the matching salt length and trailer field 1; Unknown otherwise.
SignatureAlgorithmId identifyPss(const std::optional<der::Element>& parameters) {
  constexpr auto unknown = SignatureAlgorithmId::Unknown;
  if (!parameters || parameters->tag != der::kSequence) return unknown;
  // [0] hash, [1] mask generation, [2] salt length, [3] trailer field; all
  // optional, and the defaults (SHA-1, MGF1 with SHA-1, salt 20) are none of
  // the accepted ones, so only the trailer field may be left out.
  der::Reader r(parameters->content);
  std::array<std::optional<der::Element>, 4> fields;
  for (unsigned n = 0; n < fields.size(); ++n) {
    auto f = r.readOptional(der::contextConstructed(n));
    if (!f) return unknown;
    fields[n] = *f;
  }
  if (!r.empty() || !fields[0] || !fields[1] || !fields[2]) return unknown;

  auto hashId = explicitInner(*fields[0]);
  if (!hashId) return unknown;
  auto hash = oidWithNullParameters(*hashId);
  if (!hash) return unknown;

  auto mgfId = explicitInner(*fields[1]);
  if (!mgfId || mgfId->tag != der::kSequence) return unknown;
  der::Reader mgf(mgfId->content);
  auto mgfOid = mgf.readOid();
  if (!mgfOid || *mgfOid != oids::kMgf1) return unknown;
  auto mgfHashId = mgf.readElement();
  if (!mgfHashId || !mgf.empty()) return unknown;
  auto mgfHash = oidWithNullParameters(*mgfHashId);
  if (!mgfHash || *mgfHash != *hash) return unknown;

  auto salt = explicitInteger(*fields[2]);
  if (!salt) return unknown;
  if (fields[3]) {
    auto trailer = explicitInteger(*fields[3]);
    if (!trailer || *trailer != 1) return unknown;
  }
  for (const auto& v : kPssVariants) {
    if (*hash == v.hash && *salt == v.saltLength) return v.id;
  }
  return unknown;
}

}  // namespace

SignatureAlgorithmId identifySignatureAlgorithm(std::string_view oid, const std::optional<der::Element>& parameters) {
  if (oid == oids::kEd25519) {
    return parameters ? SignatureAlgorithmId::Unknown : SignatureAlgorithmId::PureEd25519;
  }
  if (oid == oids::kRsaPss) return identifyPss(parameters);
  for (const auto& s : kSignatures) {
    if (oid == s.oid) return s.id;
  }
  return SignatureAlgorithmId::Unknown;
}

PublicKeyAlgorithmId identifyPublicKeyAlgorithm(std::string_view oid) {
  for (const auto& k : kPublicKeys) {
    if (oid == k.oid) return k.id;
  }
  return PublicKeyAlgorithmId::Unknown;
}

std::string algorithmName(SignatureAlgorithmId id) {
  switch (id) {
    case SignatureAlgorithmId::SHA256WithRSAPSS: return "SHA256-RSAPSS";
    case SignatureAlgorithmId::SHA384WithRSAPSS: return "SHA384-RSAPSS";
    case SignatureAlgorithmId::SHA512WithRSAPSS: return "SHA512-RSAPSS";
    case SignatureAlgorithmId::PureEd25519: return "Ed25519";
    default: break;
  }
  for (const auto& s : kSignatures) {
    if (s.id == id && !s.name.empty()) return std::string(s.name);
  }
  return std::to_string(static_cast<int>(id));
}

std::string algorithmName(PublicKeyAlgorithmId id) {
  switch (id) {
    case PublicKeyAlgorithmId::RSA: return "RSA";
    case PublicKeyAlgorithmId::DSA: return "DSA";
    case PublicKeyAlgorithmId::ECDSA: return "ECDSA";
    case PublicKeyAlgorithmId::Ed25519: return "Ed25519";
    case PublicKeyAlgorithmId::Unknown: break;
  }
  return std::to_string(static_cast<int>(id));
}
