#include "x509/algorithms.h"

#include <array>
#include <cstdint>

#include "der/oids.h"

namespace {

using Id = SignatureAlgorithmId;

struct SignatureEntry {
  std::string_view oid;
  SignatureAlgorithmId id;
  std::string_view name;  // empty: named by its number
};

// RSASSA-PSS and Ed25519 are identified with their parameters (below).
constexpr std::array<SignatureEntry, 14> kSignatures = {{
    {oids::kMd2WithRsa, Id::MD2WithRSA, ""},
    {oids::kMd5WithRsa, Id::MD5WithRSA, "MD5-RSA"},
    {oids::kSha1WithRsa, Id::SHA1WithRSA, "SHA1-RSA"},
    {oids::kSha1WithRsaOiw, Id::SHA1WithRSA, "SHA1-RSA"},
    {oids::kSha256WithRsa, Id::SHA256WithRSA, "SHA256-RSA"},
    {oids::kSha384WithRsa, Id::SHA384WithRSA, "SHA384-RSA"},
    {oids::kSha512WithRsa, Id::SHA512WithRSA, "SHA512-RSA"},
    {oids::kDsaWithSha1, Id::DSAWithSHA1, "DSA-SHA1"},
    {oids::kDsaWithSha256, Id::DSAWithSHA256, "DSA-SHA256"},
    {oids::kEcdsaWithSha1, Id::ECDSAWithSHA1, "ECDSA-SHA1"},
    {oids::kEcdsaWithSha256, Id::ECDSAWithSHA256, "ECDSA-SHA256"},
    {oids::kEcdsaWithSha384, Id::ECDSAWithSHA384, "ECDSA-SHA384"},
    {oids::kEcdsaWithSha512, Id::ECDSAWithSHA512, "ECDSA-SHA512"},
    {oids::kSm2WithSm3, Id::SM2WithSM3, ""},
}};

struct PublicKeyEntry {
  std::string_view oid;
  PublicKeyAlgorithmId id;
};

constexpr std::array<PublicKeyEntry, 5> kPublicKeys = {{
    {oids::kRsaEncryption, PublicKeyAlgorithmId::RSA},
    {oids::kDsa, PublicKeyAlgorithmId::DSA},
    {oids::kEcPublicKey, PublicKeyAlgorithmId::ECDSA},
    {oids::kSm2, PublicKeyAlgorithmId::ECDSA},
    {oids::kEd25519, PublicKeyAlgorithmId::Ed25519},
}};

struct PssVariant {
  std::string_view hash;
  int64_t saltLength;
  SignatureAlgorithmId id;
};

constexpr std::array<PssVariant, 3> kPssVariants = {{
    {oids::kSha256, 32, Id::SHA256WithRSAPSS},
    {oids::kSha384, 48, Id::SHA384WithRSAPSS},
    {oids::kSha512, 64, Id::SHA512WithRSAPSS},
}};

// Faults here are never shown: any of them makes the algorithm Unknown.
constexpr std::string_view kNotRecognised = "unrecognised RSASSA-PSS parameters";

// The one element inside an [n] EXPLICIT wrapper.
der::Element explicitInner(const der::Reader& in, const der::Element& wrapper) {
  der::Reader r = in.over(wrapper.content);
  der::Element e = r.element();
  r.expectEnd();
  return e;
}

int64_t explicitInteger(const der::Reader& in, const der::Element& wrapper) {
  der::Reader r = in.over(wrapper.content);
  int64_t v = r.int64();
  r.expectEnd();
  return v;
}

// The OID of an AlgorithmIdentifier element whose parameters are absent or
// NULL.
std::string oidWithNullParameters(const der::Reader& in, const der::Element& e) {
  if (e.tag != der::kSequence) in.status().refuse(std::string(kNotRecognised));
  der::Reader r = in.over(e.content);
  std::string dotted = r.oid();
  if (!r.atEnd() && !r.element(der::kNull).content.empty()) r.status().refuse(std::string(kNotRecognised));
  r.expectEnd();
  return dotted;
}

// MaskGenAlgorithm: MGF1 over a hash with absent or NULL parameters; the
// hash's OID.
std::string mgf1Hash(const der::Reader& in, const der::Element& e) {
  if (e.tag != der::kSequence) in.status().refuse(std::string(kNotRecognised));
  der::Reader mgf = in.over(e.content);
  if (mgf.oid() != oids::kMgf1) mgf.status().refuse(std::string(kNotRecognised));
  std::string hash = oidWithNullParameters(mgf, mgf.element());
  mgf.expectEnd();
  return hash;
}

// RSASSA-PSS-params (RFC 4055) with SHA-256, SHA-384 or SHA-512, MGF1 over the
// same hash, the matching salt length and trailer field 1; Unknown otherwise.
SignatureAlgorithmId identifyPss(const std::optional<der::Element>& parameters) {
  if (!parameters || parameters->tag != der::kSequence) return Id::Unknown;
  // [0] hash, [1] mask generation, [2] salt length, [3] trailer field; all
  // optional, and the defaults (SHA-1, MGF1 with SHA-1, salt 20) are none of
  // the accepted ones, so only the trailer field may be left out.
  der::Status status;
  der::Reader r(parameters->content, status);
  std::array<std::optional<der::Element>, 4> fields;
  for (unsigned n = 0; n < fields.size(); ++n) fields[n] = r.optional(der::contextConstructed(n));
  if (status.failed() || !r.atEnd() || !fields[0] || !fields[1] || !fields[2]) return Id::Unknown;
  const std::string hash = oidWithNullParameters(r, explicitInner(r, *fields[0]));
  const std::string maskHash = mgf1Hash(r, explicitInner(r, *fields[1]));
  const int64_t salt = explicitInteger(r, *fields[2]);
  const int64_t trailer = fields[3] ? explicitInteger(r, *fields[3]) : 1;
  if (status.failed() || maskHash != hash || trailer != 1) return Id::Unknown;
  for (const auto& v : kPssVariants) {
    if (hash == v.hash && salt == v.saltLength) return v.id;
  }
  return Id::Unknown;
}

}  // namespace

SignatureAlgorithmId identifySignatureAlgorithm(std::string_view algorithm,
                                                const std::optional<der::Element>& parameters) {
  if (algorithm == oids::kEd25519) return parameters ? Id::Unknown : Id::PureEd25519;
  if (algorithm == oids::kRsaPss) return identifyPss(parameters);
  for (const auto& s : kSignatures) {
    if (algorithm == s.oid) return s.id;
  }
  return Id::Unknown;
}

PublicKeyAlgorithmId identifyPublicKeyAlgorithm(std::string_view algorithm) {
  for (const auto& k : kPublicKeys) {
    if (algorithm == k.oid) return k.id;
  }
  return PublicKeyAlgorithmId::Unknown;
}

std::string algorithmName(SignatureAlgorithmId id) {
  switch (id) {
    case Id::SHA256WithRSAPSS: return "SHA256-RSAPSS";
    case Id::SHA384WithRSAPSS: return "SHA384-RSAPSS";
    case Id::SHA512WithRSAPSS: return "SHA512-RSAPSS";
    case Id::PureEd25519: return "Ed25519";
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
