// scan: which key belongs to which certificate (the same public point, in
// any file of the run), and which certificate issued which (its subject is
// the other's issuer name, as cert-verify finds issuers, and its key verifies
// the other's signature).
#include <algorithm>
#include <map>
#include <new>
#include <utility>

#include "commands/scan.h"
#include "crypto/sm2.h"
#include "x509/certificate.h"
#include "x509/signature_check.h"

namespace {

// Digests as table keys.
using Digest = std::string;
Digest digest(const std::vector<uint8_t>& bytes) { return std::string(asText(bytes)); }

ScanMatches matchesOf(const std::vector<ScanItemRef>& refs) {
  ScanMatches m;
  m.count = refs.size();
  m.first.assign(refs.begin(), refs.begin() + static_cast<std::ptrdiff_t>(std::min(refs.size(), kMaxScanMatchesListed)));
  return m;
}

// A public key's name in the tables: its curve and its point's digest.
std::optional<std::string> keyName(const ScanKey& key) {
  if (key.type != ScanKeyType::ec || !key.curve) return std::nullopt;
  return static_cast<char>(*key.curve) + digest(key.fingerprint);
}

// Every private key and lone public key against every certificate.
void pairKeys(std::vector<ScannedFile>& files) {
  std::map<std::string, std::vector<ScanItemRef>> certificates, keys;
  for (size_t e = 0; e < files.size(); ++e) {
    const ScanEntry& entry = files[e].entry;
    for (size_t i = 0; i < entry.certificates.size(); ++i) {
      if (auto k = keyName(entry.certificates[i].key)) certificates[*k].push_back({e, i});
    }
    for (size_t i = 0; i < entry.keys.size(); ++i) {
      if (auto k = keyName(entry.keys[i].key)) keys[*k].push_back({e, i});
    }
  }
  const auto found = [](const auto& table, const ScanKey& key) {
    const auto k = keyName(key);
    const auto it = k ? table.find(*k) : table.end();
    return it == table.end() ? ScanMatches{} : matchesOf(it->second);
  };
  for (ScannedFile& file : files) {
    ScanEntry& entry = file.entry;
    for (auto& c : entry.certificates) c.keys = found(keys, c.key);
    for (auto& k : entry.keys) k.certificates = found(certificates, k.key);
    if (entry.publicKey) entry.publicKey->certificates = found(certificates, entry.publicKey->key);
  }
}

// One certificate of the run, with what its relations need.
struct Certificate {
  ScanItemRef ref;
  ScanCertificate* facts;
  const CertificateEvidence* evidence;
};

// The signature check of one distinct certificate: its candidate issuers
// (indexes into the certificates, the first of each distinct key), and the
// first whose key verifies it, or how the first failed.
struct Check {
  size_t certificate = 0;  // the first certificate with these bytes
  std::vector<size_t> candidates;
  std::optional<size_t> signer;
  ScanSignature signature = ScanSignature::notChecked;
};

// The certificates whose subject is `c`'s issuer name: itself first when it
// names itself, then those whose key identifier is the one it names, then
// the others, each in walk order; one for each distinct key, at most
// kMaxScanIssuerKeys.
std::vector<size_t> candidatesFor(size_t c, const std::vector<Certificate>& all,
                                  const std::map<Digest, std::vector<size_t>>& bySubject) {
  const CertificateEvidence& child = *all[c].evidence;
  const auto it = bySubject.find(digest(child.issuerName));
  if (it == bySubject.end()) return {};
  std::vector<size_t> first, second, third;
  for (size_t i : it->second) {
    if (i == c) continue;
    const auto& ski = all[i].evidence->subjectKeyId;
    (child.authorityKeyId && ski == child.authorityKeyId ? second : third).push_back(i);
  }
  if (child.subjectName == child.issuerName) first.push_back(c);
  first.insert(first.end(), second.begin(), second.end());
  first.insert(first.end(), third.begin(), third.end());
  std::vector<size_t> out;
  for (size_t i : first) {
    if (out.size() == kMaxScanIssuerKeys) break;
    const bool seen = std::ranges::any_of(out, [&](size_t o) { return all[o].evidence->keyInfo == all[i].evidence->keyInfo; });
    if (!seen) out.push_back(i);
  }
  return out;
}

ScanSignature signatureOf(SignatureCheck check) {
  switch (check) {
    case SignatureCheck::valid: return ScanSignature::valid;
    case SignatureCheck::invalid: return ScanSignature::invalid;
    case SignatureCheck::unsupported: break;
  }
  return ScanSignature::unsupported;
}

void runCheck(Check& check, const std::vector<Certificate>& all, const std::map<size_t, CertificatePublicKey>& keys,
              const std::string* sm2Id) {
  const CertificateEvidence& evidence = *all[check.certificate].evidence;
  if (evidence.der.empty()) return;  // notChecked
  auto child = decodeCertificate(evidence.der, NameReading::lenient);
  if (!child) return;
  std::optional<ScanSignature> firstFailure;
  for (size_t candidate : check.candidates) {
    const auto key = keys.find(candidate);
    if (key == keys.end()) continue;
    const SignatureCheck result = checkCertificateSignature(*child, key->second, asBytes(kDefaultSm2Id));
    if (result == SignatureCheck::valid) {
      check.signer = candidate;
      check.signature = ScanSignature::valid;
      return;
    }
    if (!firstFailure) firstFailure = signatureOf(result);
  }
  // An SM2 signature made with the identifier given, or with the empty one,
  // as some writers make them (cert-verify says the same after a failure).
  if (signatureSchemeOf(*child).kind == SignatureKind::sm2WithSm3) {
    std::vector<std::pair<Bytes, ScanSignature>> others;
    if (sm2Id && !sm2Id->empty() && *sm2Id != kDefaultSm2Id) {
      others.emplace_back(asBytes(*sm2Id), ScanSignature::validGivenId);
    }
    others.emplace_back(Bytes{}, ScanSignature::validEmptyId);
    for (const auto& [id, outcome] : others) {
      for (size_t candidate : check.candidates) {
        const auto key = keys.find(candidate);
        if (key == keys.end() || checkCertificateSignature(*child, key->second, id) != SignatureCheck::valid) continue;
        check.signer = candidate;
        check.signature = outcome;
        return;
      }
    }
  }
  if (firstFailure) check.signature = *firstFailure;
}

void findIssuers(std::vector<ScannedFile>& files, unsigned workers, const std::string* sm2Id) {
  std::vector<Certificate> all;
  for (size_t e = 0; e < files.size(); ++e) {
    auto& entry = files[e].entry;
    for (size_t i = 0; i < entry.certificates.size(); ++i) {
      all.push_back({{e, i}, &entry.certificates[i], &files[e].evidence[i]});
    }
  }
  std::map<Digest, std::vector<size_t>> bySubject;
  for (size_t i = 0; i < all.size(); ++i) bySubject[digest(all[i].evidence->subjectName)].push_back(i);

  // Copies of one certificate are checked once.
  std::map<Digest, size_t> checkOf;
  std::vector<Check> checks;
  std::vector<size_t> checkIndex(all.size());
  for (size_t i = 0; i < all.size(); ++i) {
    auto [it, fresh] = checkOf.try_emplace(digest(all[i].facts->sm3), checks.size());
    if (fresh) {
      Check check;
      check.certificate = i;
      check.candidates = candidatesFor(i, all, bySubject);
      checks.push_back(std::move(check));
    }
    checkIndex[i] = it->second;
  }
  // The keys of the candidates, each decoded once.
  std::map<size_t, CertificatePublicKey> keys;
  for (const Check& check : checks) {
    for (size_t candidate : check.candidates) {
      if (keys.contains(candidate) || all[candidate].evidence->der.empty()) continue;
      auto decoded = decodeCertificate(all[candidate].evidence->der, NameReading::lenient);
      if (decoded) keys.emplace(candidate, std::move(decoded->publicKey));
    }
  }
  onWorkers(checks.size(), workers, [&](size_t i) {
    if (checks[i].candidates.empty()) return;
    // A machine out of memory, or libcrypto failing, leaves the signature
    // not checked.
    const auto unchecked = [&] {
      checks[i].signer.reset();
      checks[i].signature = ScanSignature::notChecked;
    };
    try {
      runCheck(checks[i], all, keys, sm2Id);
    } catch (const std::bad_alloc&) {
      unchecked();
    } catch (const InternalFailure&) {
      unchecked();
    }
  });

  for (size_t i = 0; i < all.size(); ++i) {
    const Check& check = checks[checkIndex[i]];
    if (check.candidates.empty()) continue;
    ScanCertificate& facts = *all[i].facts;
    const size_t issuer = check.signer.value_or(check.candidates.front());
    // A copy of a certificate that names itself is its own issuer.
    const bool self = all[issuer].evidence->keyInfo == all[i].evidence->keyInfo &&
                      all[i].evidence->subjectName == all[i].evidence->issuerName;
    facts.issuerCertificate = self ? all[i].ref : all[issuer].ref;
    facts.signature = check.signature;
    facts.selfSigned = self && check.signer.has_value();
  }
}

}  // namespace

void relateScan(std::vector<ScannedFile>& files, unsigned workers, const std::string* sm2Id) {
  pairKeys(files);
  findIssuers(files, workers, sm2Id);
  for (ScannedFile& file : files) file.evidence.clear();
}
