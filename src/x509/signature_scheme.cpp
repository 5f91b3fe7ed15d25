/*
 * Works out from an AlgorithmIdentifier which signature scheme and hash are meant. Most OIDs
 * settle both through the table behind signatureEntry; RSASSA-PSS takes its hashes and salt length
 * from the parameters, which readPssParameters decodes and limits. What is not recognised, or has
 * unacceptable parameters, comes back as a default-constructed scheme rather than an error.
 */
#include "x509/signature_scheme.h"

#include <array>
#include <string>

#include "der/oids.h"
#include "der/reader.h"
#include "x509/algorithms.h"

namespace {

using Hash = HashAlgorithm;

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
  // What follows the OID, if anything, must be a NULL without content.
  if (!identifier.atEnd() && !identifier.element(der::kNull).content.empty()) return std::nullopt;
  identifier.expectEnd();
  // Nothing may follow the identifier in the enclosing reader either, so callers pass one in which
  // it is the last item.
  in.expectEnd();
  for (const auto& h : kPssHashes) {
    if (oid == h.oid) return h.hash;
  }
  return std::nullopt;
}

// The one INTEGER inside an [n] EXPLICIT.
int64_t explicitInteger(const der::Reader& in, const der::Element& wrapper) {
  // The new reader is made from `in`, so its faults reach the caller's status.
  der::Reader r = in.over(wrapper.content);
  const int64_t v = r.int64();
  r.expectEnd();
  return v;
}

}  // namespace

// RSASSA-PSS-params ::= SEQUENCE { hashAlgorithm [0] DEFAULT sha1,
// maskGenAlgorithm [1] DEFAULT mgf1SHA1, saltLength [2] INTEGER DEFAULT 20,
// trailerField [3] INTEGER DEFAULT 1 }, each [n] EXPLICIT.
std::optional<PssParameters> readPssParameters(Bytes encoding) {
  der::Status status;
  der::Reader outer(encoding, status);
  der::Reader r = outer.enter(der::kSequence);
  outer.expectEnd();
  // Fields left out keep the values this object starts with, so each branch below only overrides.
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
    // The parameter of MGF1 is itself a hash identifier, which is why `mask` is read on after its
    // OID.
    if (mask.oid() != oids::kMgf1) return std::nullopt;
    auto hash = readHashIdentifier(mask);
    if (!hash) return std::nullopt;
    p.mgf1Hash = *hash;
  }
  if (auto field = r.optional(der::contextConstructed(2))) p.saltLength = explicitInteger(r, *field);
  if (auto field = r.optional(der::contextConstructed(3))) p.trailerField = explicitInteger(r, *field);
  // Fields are tried in the order [0] to [3]; if [2] stood before [0], the [0] would be left over
  // and be refused here.
  r.expectEnd();
  // Faults from the reads above surface only in this test, so the values must not be used before
  // it.
  if (status.failed() || p.saltLength < 0 || p.saltLength > kMaxPssSaltLength || p.trailerField != 1) return std::nullopt;
  return p;
}

SignatureScheme identifySignatureScheme(std::string_view oid, std::optional<Bytes> parameters) {
  // Ed25519 takes no parameters: even a NULL makes the scheme unrecognised.
  if (oid == oids::kEd25519) return parameters ? SignatureScheme{} : SignatureScheme{SignatureKind::ed25519, std::nullopt, std::nullopt};
  if (oid == oids::kRsaPss) {
    auto pss = parameters ? readPssParameters(*parameters) : std::nullopt;
    if (!pss) return {};
    // The message hash is stored twice, as the scheme's hash and within the PSS parameters.
    return {SignatureKind::rsaPss, pss->hash, pss};
  }
  // For these OIDs the parameters are not looked at.
  const SignatureEntry* entry = signatureEntry(oid);
  if (entry == nullptr) return {};
  return {entry->kind, entry->hash, std::nullopt};
}
