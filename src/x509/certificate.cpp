#include "x509/certificate.h"

#include <algorithm>
#include <set>

#include "der/algorithm_identifier.h"
#include "der/pem.h"
#include "os/files.h"
#include "text/quote.h"
#include "x509/extensions.h"
#include "x509/time.h"

namespace {

constexpr std::string_view kMalformedVersion = "x509: malformed version";
constexpr std::string_view kMalformedExtensions = "x509: malformed extensions";

// [0] EXPLICIT Version DEFAULT v1: 0, 1 or 2.
int64_t readVersion(der::Reader& tbs) {
  auto field = tbs.optional(der::contextConstructed(0), kMalformedVersion);
  if (!field) return 0;
  der::Reader v = tbs.over(field->content);
  const int64_t version = v.int64(kMalformedVersion);
  v.expectEnd(kMalformedVersion);
  if (version < 0) tbs.status().refuse(std::string(kMalformedVersion));
  if (version > 2) tbs.status().refuse("x509: invalid version");
  return version;
}

// The contents of an AlgorithmIdentifier element, with the certificate's
// field messages.
der::AlgorithmIdentifier algorithmOf(const der::Reader& in, const der::Element& element) {
  der::Reader contents = in.over(element.content);
  return der::readAlgorithmIdentifierContents(contents, "x509: malformed OID", "x509: malformed parameters");
}

// The signature algorithm, written twice: in the signed part and after it.
void readSignatureAlgorithm(der::Reader& certificate, der::Reader& tbs, ParsedCertificate& cert) {
  der::Element inner = tbs.element(der::kSequence, "x509: malformed signature algorithm identifier");
  der::Element outer = certificate.element(der::kSequence, "x509: malformed algorithm identifier");
  if (!std::ranges::equal(inner.content, outer.content)) {
    tbs.status().refuse("x509: inner and outer signature algorithm identifiers don't match");
  }
  der::AlgorithmIdentifier algorithm = algorithmOf(tbs, outer);
  cert.signatureAlgorithm = identifySignatureAlgorithm(algorithm.oid, algorithm.parameters);
  cert.signatureAlgorithmOid = std::move(algorithm.oid);
}

DistinguishedName readName(der::Reader& tbs, std::string_view field) {
  der::Element name = tbs.element(der::kSequence, field);
  return tbs.ok() ? tbs.status().take(decodeName(name.content)) : DistinguishedName{};
}

void readSubjectPublicKeyInfo(der::Reader& tbs, ParsedCertificate& cert) {
  der::Reader spki = tbs.enter(der::kSequence, "x509: malformed spki");
  der::Element algorithmField = spki.element(der::kSequence, "x509: malformed public key algorithm identifier");
  der::AlgorithmIdentifier algorithm = algorithmOf(spki, algorithmField);
  cert.publicKeyAlgorithm = identifyPublicKeyAlgorithm(algorithm.oid);
  cert.publicKeyAlgorithmOid = algorithm.oid;
  der::BitString key = spki.bitString("x509: malformed subjectPublicKey");
  if (spki.ok() && cert.publicKeyAlgorithm != PublicKeyAlgorithmId::Unknown) {
    cert.publicKey = spki.status().take(decodePublicKey(algorithm.oid, algorithm.parameters, key.rightAligned()));
  }
}

// Extensions ([3] EXPLICIT SEQUENCE of Extension) as entries; the values
// point into the certificate's bytes.
std::vector<Extension> readExtensions(der::Reader& tbs) {
  std::vector<Extension> entries;
  auto wrapper = tbs.optional(der::contextConstructed(3), kMalformedExtensions);
  if (!wrapper) return entries;
  der::Reader list = tbs.over(wrapper->content).enter(der::kSequence, kMalformedExtensions);
  std::set<std::string, std::less<>> seen;
  while (!list.atEnd()) {
    der::Reader entry = list.enter(der::kSequence, "x509: malformed extension");
    Extension e;
    e.id = entry.oid("x509: malformed extension OID field");
    if (entry.peek(der::kBoolean)) e.critical = entry.boolean("x509: malformed extension critical field");
    e.value = entry.octetString("x509: malformed extension value field");
    if (list.ok() && !seen.insert(e.id).second) {
      list.status().refuse("x509: certificate contains duplicate extension with OID " + quote(e.id));
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

// What follows the key: the unique identifiers (version 2 and 3) and the
// extensions (version 3).
void readVersionedFields(der::Reader& tbs, int64_t version, ParsedCertificate& cert) {
  if (version >= 1) {
    if (tbs.peek(der::contextPrimitive(1))) tbs.bitString(der::contextPrimitive(1), "x509: malformed issuerUniqueID");
    if (tbs.peek(der::contextPrimitive(2))) tbs.bitString(der::contextPrimitive(2), "x509: malformed subjectUniqueID");
  }
  if (version != 2) return;
  const std::vector<Extension> entries = readExtensions(tbs);
  if (!tbs.ok()) return;
  ExtensionFacts facts = tbs.status().take(decodeExtensions(entries));
  cert.isCA = facts.isCA;
  cert.dnsNames = std::move(facts.dnsNames);
  cert.ipAddresses = std::move(facts.ipAddresses);
}

}  // namespace

Result<ParsedCertificate> decodeCertificate(Bytes der) {
  der::Status status;
  der::Reader input(der, status);
  der::Reader certificate = input.enter(der::kSequence, "x509: malformed certificate");
  der::Reader tbs = certificate.enter(der::kSequence, "x509: malformed tbs certificate");
  ParsedCertificate cert;
  const int64_t version = readVersion(tbs);
  const Bytes serial = tbs.integer("x509: malformed serial number");
  cert.serialNumber = BigInt::fromSigned(serial);
  cert.serialNumberOctets.assign(serial.begin(), serial.end());
  readSignatureAlgorithm(certificate, tbs, cert);
  cert.issuer = readName(tbs, "x509: malformed issuer");
  der::Reader validity = tbs.enter(der::kSequence, "x509: malformed validity");
  cert.notBefore = readCertificateTime(validity);
  cert.notAfter = readCertificateTime(validity);
  cert.subject = readName(tbs, "x509: malformed subject");
  readSubjectPublicKeyInfo(tbs, cert);
  readVersionedFields(tbs, version, cert);
  // What follows the fields this version has, in tbsCertificate or after the
  // signature, is not examined: the fields are the certificate's, and its
  // signature covers the rest. Nothing may follow the certificate itself.
  certificate.bitString("x509: malformed signature");
  input.expectEnd("x509: trailing data");
  if (status.failed()) return fail(status.message(), ErrorKind::malformedCertificate);
  cert.der.assign(der.begin(), der.end());
  return cert;
}

Result<ParsedCertificate> parseCertificate(const std::string& filePath) {
  auto file = readInputFile(filePath);
  if (!file) return std::unexpected(file.error());
  return decodeCertificate(decodeFile(std::move(*file), false).der);
}
