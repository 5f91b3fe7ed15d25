/*
 * Maps algorithm OIDs to the ids, names and signature schemes used elsewhere, by linear search in
 * small constant tables. Signature algorithms whose parameters matter, RSASSA-PSS and Ed25519, are
 * settled before the table is consulted. Whatever is not recognised becomes Unknown rather than an
 * error, and a name falls back to the id's number.
 */
#include "x509/algorithms.h"

#include <array>
#include <cstdint>

#include "der/oids.h"

namespace {

using Id = SignatureAlgorithmId;

// The one table of signature algorithms: what the reports call each, and the
// scheme a verifier runs. RSASSA-PSS and Ed25519 are identified with their
// parameters (below). The SHA-224 rows have no id of the reports' own: they
// are named by their OID, as the reports always have.
constexpr std::array<SignatureEntry, 17> kSignatures = {{
    {oids::kSm2WithSm3, Id::SM2WithSM3, "", SignatureKind::sm2WithSm3, HashAlgorithm::sm3},
    {oids::kEcdsaWithSha1, Id::ECDSAWithSHA1, "ECDSA-SHA1", SignatureKind::ecdsa, HashAlgorithm::sha1},
    {oids::kEcdsaWithSha224, Id::Unknown, "", SignatureKind::ecdsa, HashAlgorithm::sha224},
    {oids::kEcdsaWithSha256, Id::ECDSAWithSHA256, "ECDSA-SHA256", SignatureKind::ecdsa, HashAlgorithm::sha256},
    {oids::kEcdsaWithSha384, Id::ECDSAWithSHA384, "ECDSA-SHA384", SignatureKind::ecdsa, HashAlgorithm::sha384},
    {oids::kEcdsaWithSha512, Id::ECDSAWithSHA512, "ECDSA-SHA512", SignatureKind::ecdsa, HashAlgorithm::sha512},
    {oids::kMd2WithRsa, Id::MD2WithRSA, "", SignatureKind::rsaPkcs1v15, HashAlgorithm::md2},
    {oids::kMd5WithRsa, Id::MD5WithRSA, "MD5-RSA", SignatureKind::rsaPkcs1v15, HashAlgorithm::md5},
    {oids::kSha1WithRsa, Id::SHA1WithRSA, "SHA1-RSA", SignatureKind::rsaPkcs1v15, HashAlgorithm::sha1},
    {oids::kSha1WithRsaOiw, Id::SHA1WithRSA, "SHA1-RSA", SignatureKind::rsaPkcs1v15, HashAlgorithm::sha1},
    {oids::kSha224WithRsa, Id::Unknown, "", SignatureKind::rsaPkcs1v15, HashAlgorithm::sha224},
    {oids::kSha256WithRsa, Id::SHA256WithRSA, "SHA256-RSA", SignatureKind::rsaPkcs1v15, HashAlgorithm::sha256},
    {oids::kSha384WithRsa, Id::SHA384WithRSA, "SHA384-RSA", SignatureKind::rsaPkcs1v15, HashAlgorithm::sha384},
    {oids::kSha512WithRsa, Id::SHA512WithRSA, "SHA512-RSA", SignatureKind::rsaPkcs1v15, HashAlgorithm::sha512},
    {oids::kDsaWithSha1, Id::DSAWithSHA1, "DSA-SHA1", SignatureKind::dsa, HashAlgorithm::sha1},
    {oids::kDsaWithSha224, Id::Unknown, "", SignatureKind::dsa, HashAlgorithm::sha224},
    {oids::kDsaWithSha256, Id::DSAWithSHA256, "DSA-SHA256", SignatureKind::dsa, HashAlgorithm::sha256},
}};

// Links a key's algorithm OID to its id; several OIDs may share one id.
struct PublicKeyEntry {
  std::string_view oid;
  PublicKeyAlgorithmId id;
};

// kEcPublicKey and kSm2 both give ECDSA, so the id alone does not tell the two apart; code that
// needs the difference must look at the OID.
constexpr std::array<PublicKeyEntry, 5> kPublicKeys = {{
    {oids::kRsaEncryption, PublicKeyAlgorithmId::RSA},
    {oids::kDsa, PublicKeyAlgorithmId::DSA},
    {oids::kEcPublicKey, PublicKeyAlgorithmId::ECDSA},
    {oids::kSm2, PublicKeyAlgorithmId::ECDSA},
    {oids::kEd25519, PublicKeyAlgorithmId::Ed25519},
}};

// The reports' names of RSASSA-PSS: the hash, MGF1 over the same hash, the
// hash's length as the salt and trailer field 1 (what RFC 4055 lists).
struct PssVariant {
  HashAlgorithm hash;
  int64_t saltLength;
  SignatureAlgorithmId id;
};

// The salt lengths are the digest lengths in octets, for example 256 / 8 = 32.
constexpr std::array<PssVariant, 3> kPssVariants = {{
    {HashAlgorithm::sha256, 32, Id::SHA256WithRSAPSS},
    {HashAlgorithm::sha384, 48, Id::SHA384WithRSAPSS},
    {HashAlgorithm::sha512, 64, Id::SHA512WithRSAPSS},
}};

SignatureAlgorithmId identifyPss(const std::optional<der::Element>& parameters) {
  // Without parameters there is no stated hash to match against the variants, so no name is given.
  if (!parameters) return Id::Unknown;
  const auto pss = readPssParameters(parameters->encoding);
  // Parameters that cannot be read and an MGF1 hash that differs from the message hash end the
  // same way, as Unknown.
  if (!pss || pss->mgf1Hash != pss->hash) return Id::Unknown;
  for (const auto& v : kPssVariants) {
    // Both values must match: SHA-256 with a salt of 20 fits no row and gives Unknown.
    if (pss->hash == v.hash && pss->saltLength == v.saltLength) return v.id;
  }
  return Id::Unknown;
}

}  // namespace

SignatureAlgorithmId identifySignatureAlgorithm(std::string_view algorithm,
                                                const std::optional<der::Element>& parameters) {
  // Ed25519 counts as such when the parameters are absent; even an encoded NULL makes it Unknown.
  if (algorithm == oids::kEd25519) return parameters ? Id::Unknown : Id::PureEd25519;
  if (algorithm == oids::kRsaPss) return identifyPss(parameters);
  const SignatureEntry* entry = signatureEntry(algorithm);
  // An Unknown result does not mean that the OID has no row: the SHA-224 rows carry Unknown as
  // their id. Call signatureEntry to learn whether a row exists.
  return entry ? entry->id : Id::Unknown;
}

const SignatureEntry* signatureEntry(std::string_view oid) {
  for (const auto& s : kSignatures) {
    // The pointer refers to the constant table, so it stays valid for the whole run and the caller
    // must not free it.
    if (oid == s.oid) return &s;
  }
  return nullptr;
}

PublicKeyAlgorithmId identifyPublicKeyAlgorithm(std::string_view algorithm) {
  for (const auto& k : kPublicKeys) {
    if (algorithm == k.oid) return k.id;
  }
  return PublicKeyAlgorithmId::Unknown;
}

std::string algorithmName(SignatureAlgorithmId id) {
  // These four ids have no row in kSignatures, so their names are given here.
  switch (id) {
    case Id::SHA256WithRSAPSS: return "SHA256-RSAPSS";
    case Id::SHA384WithRSAPSS: return "SHA384-RSAPSS";
    case Id::SHA512WithRSAPSS: return "SHA512-RSAPSS";
    case Id::PureEd25519: return "Ed25519";
    default: break;
  }
  for (const auto& s : kSignatures) {
    // Unknown is left out because several rows carry it and it names no one algorithm. Rows with
    // an empty name are skipped too, so MD2WithRSA ends as "1" and SM2WithSM3 as "99". SHA1WithRSA
    // has two rows, which must keep the same name, since the first one found is used.
    if (s.id == id && id != Id::Unknown && !s.name.empty()) return std::string(s.name);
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
  // Reached by Unknown, which gives "0", and by a number outside the enumeration.
  return std::to_string(static_cast<int>(id));
}
