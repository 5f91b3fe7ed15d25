// cert-verify: the certification path from a certificate through the
// certificates of the issuer file up to a self-signed one (or as far as the
// file goes), and its validation as RFC 5280 6.1 gives it without a trust
// store: every signature, every certificate's validity at the time of the
// check, every issuer a CA that may sign certificates, every CA's path length
// constraint.
#include <algorithm>
#include <utility>
#include <variant>

#include "commands/commands.h"
#include "commands/key_sources.h"
#include "display/names.h"
#include "crypto/sm2.h"
#include "os/clock.h"
#include "text/datetime.h"
#include "text/quote.h"
#include "x509/name_match.h"
#include "x509/signature_check.h"

namespace {

template <class Detail>
const Detail* detailOf(const ParsedCertificate& c) {
  for (const auto& e : c.extensions) {
    if (const auto* d = std::get_if<Detail>(&e.detail)) return d;
  }
  return nullptr;
}

bool isSelfIssued(const ParsedCertificate& c) { return namesMatch(c.issuerDer, c.subjectDer); }

// The issuer's key identifier the certificate names, when it names one.
std::optional<std::vector<uint8_t>> authorityKeyId(const ParsedCertificate& c) {
  const auto* aki = detailOf<AuthorityKeyIdentifier>(c);
  return aki ? aki->keyIdentifier : std::nullopt;
}

std::optional<std::vector<uint8_t>> subjectKeyId(const ParsedCertificate& c) {
  const auto* ski = detailOf<SubjectKeyIdentifier>(c);
  if (ski == nullptr) return std::nullopt;
  return ski->keyIdentifier;
}

// Where a path ends: a self-issued certificate whose key identifiers, when it
// names both, are one. A self-issued certificate signed by another key of
// the same CA (a key rollover) names that key and is an intermediate.
bool isSelfSigned(const ParsedCertificate& c) {
  if (!isSelfIssued(c)) return false;
  const auto aki = authorityKeyId(c);
  const auto ski = subjectKeyId(c);
  return !aki || !ski || *aki == *ski;
}

bool validAt(const ParsedCertificate& c, int64_t at) {
  return toUnixSeconds(c.notBefore) <= at && at <= toUnixSeconds(c.notAfter);
}

// The certificates of the file whose subject is `child`'s issuer; those
// whose key identifier is the one `child` names come first.
std::vector<size_t> issuerCandidates(const ParsedCertificate& child, const std::vector<ParsedCertificate>& file) {
  const auto aki = authorityKeyId(child);
  std::vector<size_t> byKeyId, byNameOnly;
  for (size_t i = 0; i < file.size(); ++i) {
    if (!namesMatch(file[i].subjectDer, child.issuerDer)) continue;
    (aki && subjectKeyId(file[i]) == aki ? byKeyId : byNameOnly).push_back(i);
  }
  byKeyId.insert(byKeyId.end(), byNameOnly.begin(), byNameOnly.end());
  return byKeyId;
}

PathLink checkLink(const ParsedCertificate& child, const ParsedCertificate& issuer, Bytes sm2Id) {
  PathLink link;
  const SignatureCheck check = checkCertificateSignature(child, issuer.publicKey, sm2Id);
  link.signatureValid = check == SignatureCheck::valid;
  link.signatureSupported = check != SignatureCheck::unsupported;
  if (!link.signatureValid && signatureSchemeOf(child).kind == SignatureKind::sm2WithSm3) {
    // Only after a failure: what the signature verifies with instead.
    link.validWithDefaultId =
        checkCertificateSignature(child, issuer.publicKey, asBytes(kDefaultSm2Id)) == SignatureCheck::valid;
    link.validWithEmptyId = checkCertificateSignature(child, issuer.publicKey, {}) == SignatureCheck::valid;
  }
  link.issuerNameMatches = namesMatch(issuer.subjectDer, child.issuerDer);
  if (const auto* bc = detailOf<BasicConstraints>(issuer)) {
    link.issuerHasBasicConstraints = true;
    link.issuerIsCA = bc->cA;
    if (bc->cA) link.issuerPathLength = bc->pathLenConstraint;
  }
  if (const auto* ku = detailOf<KeyUsage>(issuer)) link.issuerMaySignCertificates = ku->bits.test(5);  // keyCertSign
  return link;
}

// The checks of path validation on the path built, link by link; then the
// validity of the certificate that ends the path without a link of its own.
void checkPath(VerificationFacts& v) {
  const auto validity = [&](size_t at, std::vector<PathCheck>& failed) {
    if (v.path[at].notYetValid) failed.push_back(PathCheck::notYetValid);
    else if (v.path[at].expired) failed.push_back(PathCheck::expired);
  };
  for (size_t j = 0; j < v.links.size(); ++j) {
    PathLink& link = v.links[j];
    const bool self = link.subject == link.issuer;
    if (!self) {
      for (size_t k = 1; k <= link.subject; ++k) {
        if (!isSelfIssued(v.path[k].certificate)) ++link.intermediatesBelow;
      }
    }
    if (!link.signatureValid) link.failed.push_back(PathCheck::signature);
    if (v.signaturesOnly) continue;
    validity(link.subject, link.failed);
    if (self) continue;
    if (!link.issuerIsCA) link.failed.push_back(PathCheck::issuerNotCA);
    if (link.issuerMaySignCertificates == false) link.failed.push_back(PathCheck::issuerKeyUsage);
    if (link.issuerPathLength && std::cmp_greater(link.intermediatesBelow, *link.issuerPathLength)) {
      link.failed.push_back(PathCheck::pathLength);
    }
  }
  for (size_t j = 0; j < v.links.size(); ++j) {
    for (PathCheck c : v.links[j].failed) {
      const bool ofIssuer = c == PathCheck::issuerNotCA || c == PathCheck::issuerKeyUsage || c == PathCheck::pathLength;
      v.failures.push_back({c, ofIssuer ? v.links[j].issuer : v.links[j].subject, j});
    }
  }
  if (!v.signaturesOnly && (v.end == PathEnd::partial || v.end == PathEnd::issuerNotFound)) {
    std::vector<PathCheck> last;
    validity(v.path.size() - 1, last);
    for (PathCheck c : last) v.failures.push_back({c, v.path.size() - 1, std::nullopt});
  }
}

// The time of the check: --at's, else the present instant.
Result<DateTime> timeOfCheck(const Options& options) {
  if (!options.at) return utcDateTime(secondsSinceEpoch());
  auto t = parseInstantText(*options.at);
  if (!t) return fail("--at 的时间 " + quote(*options.at) + " 无效: " + t.error().message, ErrorKind::invalidArgument);
  return t;
}

// The certificate to verify: a certificate file's, a bundle's first, a
// PKCS#12 file's or a container's key's own. A file of no kind the program
// reads gets the certificate reader's words.
Result<ParsedCertificate> certificateToVerify(const Options& options) {
  std::optional<MaterialKind> kind;
  auto material = openFile(options.filePath, options, &kind);
  if (!material && kind == MaterialKind::unknown) return parseCertificate(options.filePath, NameReading::lenient);
  if (!material) return fail(std::move(material.error()));
  if (material->certificates.empty()) {
    return fail("文件中没有证书: " + std::string(materialKindName(material->kind)), ErrorKind::notFound);
  }
  size_t at = 0;
  if (material->keys.size() == 1 && material->keys.front().certificate) at = *material->keys.front().certificate;
  return std::move(material->certificates[at]);
}

// The certificates of the issuer file.
Result<KeyMaterial> issuerCertificates(const std::string& path, const Options& options) {
  auto material = openFile(path, options, nullptr, PasswordFor::issuer);
  if (!material) return fail(std::move(material.error()));
  if (material->certificates.empty()) {
    return fail("颁发者文件中没有证书: " + std::string(materialKindName(material->kind)), ErrorKind::notFound);
  }
  return material;
}

}  // namespace

Findings cmdCertVerify(const Options& options) {
  Findings f = findingsOfFile(options);
  auto checkedAt = timeOfCheck(options);
  if (!checkedAt) return failed(std::move(f), std::move(checkedAt.error()));
  auto cert = certificateToVerify(options);
  if (!cert) return failed(std::move(f), wrap("解析证书失败", cert.error()));
  auto issuerFile = issuerCertificates(*options.issuerPath, options);
  if (!issuerFile) return failed(std::move(f), wrap("解析颁发者文件失败", issuerFile.error()));
  const std::vector<ParsedCertificate>* issuers = &issuerFile->certificates;

  VerificationFacts v;
  v.certificateFile = options.filePath;
  v.issuerFile = *options.issuerPath;
  v.issuerFileCertificates = issuers->size();
  v.issuerFileCut = issuerFile->moreCertificates;
  v.defaultSm2Id = !options.sm2Id.has_value();
  v.sm2Id = options.sm2Id.value_or(std::string(kDefaultSm2Id));
  // The identifier given is that of the certificate's own signature; the CA
  // certificates above it sign with the default one.
  const auto idOfLink = [&](size_t at) { return at == 0 ? asBytes(v.sm2Id) : asBytes(kDefaultSm2Id); };
  v.checkedAt = *checkedAt;
  v.checkedAtGiven = options.at.has_value();
  v.signaturesOnly = options.signaturesOnly;
  const int64_t now = toUnixSeconds(v.checkedAt);

  // Positions in the issuer file of the certificates on the path (none for
  // the certificate itself, unless the file holds it too).
  std::vector<std::optional<size_t>> inFile{std::nullopt};
  std::vector<ParsedCertificate> path{std::move(*cert)};
  for (size_t i = 0; i < issuers->size(); ++i) {
    if ((*issuers)[i].der == path[0].der) inFile[0] = i;
  }
  v.end = PathEnd::tooLong;
  while (v.links.size() < kMaxPathLength) {
    const ParsedCertificate& current = path.back();
    const size_t at = path.size() - 1;
    if (inFile.back() && isSelfSigned(current)) {
      PathLink link = checkLink(current, current, idOfLink(at));
      link.subject = link.issuer = at;
      v.links.push_back(link);
      v.end = link.signatureValid ? PathEnd::selfSigned : PathEnd::failedSignature;
      break;
    }
    std::vector<size_t> candidates = issuerCandidates(current, *issuers);
    std::erase_if(candidates, [&](size_t i) { return inFile.back() == i; });
    if (candidates.empty()) {
      v.end = at == 0 ? PathEnd::issuerNotFound : PathEnd::partial;
      break;
    }
    // The first candidate whose key made the signature and, unless only
    // the signatures count, that is valid at the time of the check (a CA
    // certificate renewed with the same key); else the first whose key made
    // it; else the first one, to be reported failing.
    std::optional<size_t> signer;
    PathLink link;
    for (size_t i : candidates) {
      PathLink other = checkLink(current, (*issuers)[i], idOfLink(at));
      if (!other.signatureValid) continue;
      if (!signer) {
        signer = i;
        link = other;
      }
      if (v.signaturesOnly || validAt((*issuers)[i], now)) {
        signer = i;
        link = other;
        break;
      }
    }
    const size_t chosen = signer.value_or(candidates.front());
    if (!signer) link = checkLink(current, (*issuers)[chosen], idOfLink(at));
    link.subject = at;
    link.issuer = at + 1;
    if (std::find(inFile.begin(), inFile.end(), std::optional<size_t>(chosen)) != inFile.end()) {
      v.end = PathEnd::loop;
      break;
    }
    path.push_back((*issuers)[chosen]);
    inFile.push_back(chosen);
    v.links.push_back(link);
    if (!link.signatureValid) {
      v.end = PathEnd::failedSignature;
      break;
    }
  }
  for (auto& c : path) v.path.push_back(certificateFacts(std::move(c), now));
  checkPath(v);
  v.signaturesVerified = !v.links.empty() && (v.end == PathEnd::selfSigned || v.end == PathEnd::partial);
  v.verified = v.signaturesVerified && v.failures.empty();
  // A path that does not reach a root may go on among the certificates the
  // limit left unread: no verdict then.
  const bool undecided = v.issuerFileCut && v.end != PathEnd::selfSigned;
  f.negative = !v.verified;
  f.verification = std::move(v);
  if (undecided) {
    return failed(std::move(f), Error{"颁发者文件中的证书超过 " + std::to_string(kMaxBundleItems) + " 张，只读了前 " +
                                          std::to_string(kMaxBundleItems) +
                                          " 张: 路径在其中没有到达自签名证书，余下的证书未读，无法给出结论",
                                      ErrorKind::limitExceeded});
  }
  return f;
}
