/*
 * Finds the signature scheme that an OID and its parameters stand for. Ed25519 and RSASSA-PSS are
 * settled first, because their parameters affect the outcome; the other OIDs are looked up in a
 * table. PSS parameters are read field by field over their defaults, and a fault in a nested
 * reader is caught by one check of the shared status at the end. Whatever does not fit becomes a
 * default-constructed, unknown scheme.
 */
#include "x509/signature_scheme.h"

#include <array>
#include <string>

#include "der/oids.h"
#include "der/reader.h"

namespace {

using Kind = SignatureKind;
using Hash = HashAlgorithm;

// The hash is not optional here, so a scheme without a separate hash cannot be a row of the table.
struct SchemeEntry {
  std::string_view oid;
  SignatureKind kind;
  HashAlgorithm hash;
};

// Ed25519 and RSASSA-PSS are identified with their parameters (below).
constexpr std::array<SchemeEntry, 17> kSchemes = {{
    {oids::kSm2WithSm3, Kind::sm2WithSm3, Hash::sm3},
    {oids::kEcdsaWithSha1, Kind::ecdsa, Hash::sha1},
    {oids::kEcdsaWithSha224, Kind::ecdsa, Hash::sha224},
    {oids::kEcdsaWithSha256, Kind::ecdsa, Hash::sha256},
    {oids::kEcdsaWithSha384, Kind::ecdsa, Hash::sha384},
    {oids::kEcdsaWithSha512, Kind::ecdsa, Hash::sha512},
    {oids::kMd2WithRsa, Kind::rsaPkcs1v15, Hash::md2},
    {oids::kMd5WithRsa, Kind::rsaPkcs1v15, Hash::md5},
    {oids::kSha1WithRsa, Kind::rsaPkcs1v15, Hash::sha1},
    {oids::kSha1WithRsaOiw, Kind::rsaPkcs1v15, Hash::sha1},
    {oids::kSha224WithRsa, Kind::rsaPkcs1v15, Hash::sha224},
    {oids::kSha256WithRsa, Kind::rsaPkcs1v15, Hash::sha256},
    {oids::kSha384WithRsa, Kind::rsaPkcs1v15, Hash::sha384},
    {oids::kSha512WithRsa, Kind::rsaPkcs1v15, Hash::sha512},
    {oids::kDsaWithSha1, Kind::dsa, Hash::sha1},
    {oids::kDsaWithSha224, Kind::dsa, Hash::sha224},
    {oids::kDsaWithSha256, Kind::dsa, Hash::sha256},
}};

struct HashEntry {
  std::string_view oid;
  HashAlgorithm hash;
};

// The hashes RFC 8017 lists for RSASSA-PSS.
constexpr std::array<HashEntry, 7> kPssHashes = {{
    {oids::kSha1, Hash::sha1},
    {oids::kSha224, Hash::sha224},
    {oids::kSha256, Hash::sha256},
    {oids::kSha384, Hash::sha384},
    {oids::kSha512, Hash::sha512},
    {oids::kSha512_224, Hash::sha512_224},
    {oids::kSha512_256, Hash::sha512_256},
}};

// A hash AlgorithmIdentifier with absent or NULL parameters, read whole from
// `in`; nullopt for another hash (a fault is left in the status).
std::optional<HashAlgorithm> readHashIdentifier(der::Reader& in) {
  der::Reader identifier = in.enter(der::kSequence);
  const std::string oid = identifier.oid();
  // Both usual forms of SHA-256 pass: the SEQUENCE of length 0b that ends after the OID, and the
  // one of length 0d with 05 00 behind it.
  if (!identifier.atEnd() && !identifier.element(der::kNull).content.empty()) return std::nullopt;
  identifier.expectEnd();
  // The identifier must be the last thing in `in`, so a caller has to take what stands before it
  // first, as is done with the MGF1 OID.
  in.expectEnd();
  for (const auto& h : kPssHashes) {
    if (oid == h.oid) return h.hash;
  }
  return std::nullopt;
}

// The one INTEGER inside an [n] EXPLICIT.
int64_t explicitInteger(const der::Reader& in, const der::Element& wrapper) {
  // A bad integer is reported only through the status, so the number returned must not be used
  // before the status has been checked.
  der::Reader r = in.over(wrapper.content);
  const int64_t v = r.int64();
  r.expectEnd();
  return v;
}

// RSASSA-PSS-params ::= SEQUENCE { hashAlgorithm [0] DEFAULT sha1,
// maskGenAlgorithm [1] DEFAULT mgf1SHA1, saltLength [2] INTEGER DEFAULT 20,
// trailerField [3] INTEGER DEFAULT 1 }, each [n] EXPLICIT.
std::optional<PssParameters> readPssParameters(Bytes encoding) {
  der::Status status;
  der::Reader outer(encoding, status);
  der::Reader r = outer.enter(der::kSequence);
  outer.expectEnd();
  // Starts from the defaults, which a field replaces only when it is present. The fields are tried
  // in ascending order: if [2] stands before [0], [0] is left over and the final expectEnd refuses
  // it.
  PssParameters p;
  if (auto field = r.optional(der::contextConstructed(0))) {
    der::Reader in = r.over(field->content);
    auto hash = readHashIdentifier(in);
    if (!hash) return std::nullopt;
    p.hash = *hash;
  }
  if (auto field = r.optional(der::contextConstructed(1))) {
    der::Reader in = r.over(field->content);
    der::Reader mask = in.enter(der::kSequence);
    in.expectEnd();
    if (mask.oid() != oids::kMgf1) return std::nullopt;
    auto hash = readHashIdentifier(mask);
    if (!hash) return std::nullopt;
    p.mgf1Hash = *hash;
  }
  if (auto field = r.optional(der::contextConstructed(2))) p.saltLength = explicitInteger(r, *field);
  if (auto field = r.optional(der::contextConstructed(3))) p.trailerField = explicitInteger(r, *field);
  r.expectEnd();
  // The numbers count only if the reading succeeded. Salt lengths 0 and 2147483647 pass; -1 and
  // 2147483648 do not.
  if (status.failed() || p.saltLength < 0 || p.saltLength > kMaxPssSaltLength || p.trailerField != 1) return std::nullopt;
  return p;
}

}  // namespace

SignatureScheme identifySignatureScheme(std::string_view oid, std::optional<Bytes> parameters) {
  // A NULL counts as parameters too, so it makes the scheme unknown.
  if (oid == oids::kEd25519) return parameters ? SignatureScheme{} : SignatureScheme{Kind::ed25519, std::nullopt, std::nullopt};
  if (oid == oids::kRsaPss) {
    auto pss = parameters ? readPssParameters(*parameters) : std::nullopt;
    if (!pss) return {};
    return {Kind::rsaPss, pss->hash, pss};
  }
  for (const auto& s : kSchemes) {
    if (oid == s.oid) return {s.kind, s.hash, std::nullopt};
  }
  // Both optionals are empty here, so callers must look at the kind before they dereference the
  // hash or the PSS parameters.
  return {};
}
