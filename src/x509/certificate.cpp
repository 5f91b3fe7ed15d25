// decodeCertificate reads a certificate field by field, in the order of the
// structure, and stops at the first fault with the message of the field it
// was reading. parseCertificate finds the DER in a file.
#include "x509/certificate.h"

#include <algorithm>
#include <set>

#include "x509/algorithms.h"
#include "x509/name.h"
#include "x509/public_key.h"
#include "x509/time.h"
#include "x509/extensions.h"
#include "der/reader.h"
#include "os/files.h"
#include "der/pem.h"
#include "text/quote.h"

namespace {

struct AlgorithmIdentifier {
  std::string oid;
  std::optional<der::Element> parameters;
};

// The contents of an AlgorithmIdentifier: the OID, then one element of any
// tag when anything remains; what follows that element is not examined.
Result<AlgorithmIdentifier> readAlgorithmIdentifier(der::Bytes content) {
  der::Reader r(content);
  auto oid = r.readOid();
  if (!oid) return fail("x509: malformed OID");
  AlgorithmIdentifier id{std::move(*oid), std::nullopt};
  if (!r.empty()) {
    auto parameters = r.readElement();
    if (!parameters) return fail("x509: malformed parameters");
    id.parameters = *parameters;
  }
  return id;
}

// An optional IMPLICIT [n] unique identifier, a BIT STRING.
std::optional<Error> skipUniqueId(der::Reader& tbs, unsigned n, const char* message) {
  auto id = tbs.readOptional(der::contextPrimitive(n));
  if (!id || (*id && !der::parseBitString((*id)->content))) return Error{message};
  return std::nullopt;
}

// Extensions ([3] EXPLICIT SEQUENCE of Extension) into entries; the values
// point into `tbs`'s bytes.
Result<std::vector<Extension>> readExtensions(der::Reader& tbs) {
  std::vector<Extension> entries;
  auto wrapper = tbs.readOptional(der::contextConstructed(3));
  if (!wrapper) return fail("x509: malformed extensions");
  if (!*wrapper) return entries;
  der::Reader inner((*wrapper)->content);
  auto list = inner.read(der::kSequence);
  if (!list) return fail("x509: malformed extensions");
  std::set<std::string, std::less<>> seen;
  while (!list->empty()) {
    auto entry = list->read(der::kSequence);
    if (!entry) return fail("x509: malformed extension");
    Extension e;
    auto id = entry->readOid();
    if (!id) return fail("x509: malformed extension OID field");
    e.id = std::move(*id);
    if (entry->peek(der::kBoolean)) {
      auto critical = entry->readBoolean();
      if (!critical) return fail("x509: malformed extension critical field");
      e.critical = *critical;
    }
    auto value = entry->readOctetString();
    if (!value) return fail("x509: malformed extension value field");
    e.value = *value;
    if (!seen.insert(e.id).second) {
      return fail("x509: certificate contains duplicate extension with OID " + quote(e.id));
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

}  // namespace

Result<ParsedCertificate> decodeCertificate(std::span<const uint8_t> der) {
  ParsedCertificate cert;
  der::Reader input(der);
  auto certificate = input.read(der::kSequence);
  if (!certificate) return fail("x509: malformed certificate");
  auto tbs = certificate->read(der::kSequence);
  if (!tbs) return fail("x509: malformed tbs certificate");

  int64_t version = 0;
  auto versionField = tbs->readOptional(der::contextConstructed(0));
  if (!versionField) return fail("x509: malformed version");
  if (*versionField) {
    der::Reader v((*versionField)->content);
    auto value = v.readInt64();
    if (!value || !v.empty() || *value < 0) return fail("x509: malformed version");
    version = *value;
  }
  if (version > 2) return fail("x509: invalid version");

  auto serial = tbs->readBigInt();
  if (!serial) return fail("x509: malformed serial number");
  cert.serialNumber = std::move(*serial);

  auto innerAlgorithm = tbs->readElement(der::kSequence);
  if (!innerAlgorithm) return fail("x509: malformed signature algorithm identifier");
  auto outerAlgorithm = certificate->readElement(der::kSequence);
  if (!outerAlgorithm) return fail("x509: malformed algorithm identifier");
  if (!std::ranges::equal(innerAlgorithm->content, outerAlgorithm->content)) {
    return fail("x509: inner and outer signature algorithm identifiers don't match");
  }
  auto signatureAlgorithm = readAlgorithmIdentifier(outerAlgorithm->content);
  if (!signatureAlgorithm) return std::unexpected(signatureAlgorithm.error());
  cert.signatureAlgorithm = identifySignatureAlgorithm(signatureAlgorithm->oid, signatureAlgorithm->parameters);
  cert.signatureAlgorithmOid = std::move(signatureAlgorithm->oid);

  auto issuer = tbs->readElement(der::kSequence);
  if (!issuer) return fail("x509: malformed issuer");
  auto issuerName = decodeName(issuer->content);
  if (!issuerName) return std::unexpected(issuerName.error());
  cert.issuer = std::move(*issuerName);

  auto validity = tbs->read(der::kSequence);
  if (!validity) return fail("x509: malformed validity");
  auto notBefore = decodeCertificateTime(*validity);
  if (!notBefore) return std::unexpected(notBefore.error());
  auto notAfter = decodeCertificateTime(*validity);
  if (!notAfter) return std::unexpected(notAfter.error());
  cert.notBefore = *notBefore;
  cert.notAfter = *notAfter;

  auto subject = tbs->readElement(der::kSequence);
  if (!subject) return fail("x509: malformed subject");
  auto subjectName = decodeName(subject->content);
  if (!subjectName) return std::unexpected(subjectName.error());
  cert.subject = std::move(*subjectName);

  auto spki = tbs->read(der::kSequence);
  if (!spki) return fail("x509: malformed spki");
  auto keyAlgorithmField = spki->readElement(der::kSequence);
  if (!keyAlgorithmField) return fail("x509: malformed public key algorithm identifier");
  auto keyAlgorithm = readAlgorithmIdentifier(keyAlgorithmField->content);
  if (!keyAlgorithm) return std::unexpected(keyAlgorithm.error());
  cert.publicKeyAlgorithm = identifyPublicKeyAlgorithm(keyAlgorithm->oid);
  auto subjectPublicKey = spki->readBitString();
  if (!subjectPublicKey) return fail("x509: malformed subjectPublicKey");
  if (cert.publicKeyAlgorithm != PublicKeyAlgorithmId::Unknown) {
    auto key = decodePublicKey(keyAlgorithm->oid, keyAlgorithm->parameters, subjectPublicKey->rightAligned());
    if (!key) return std::unexpected(key.error());
    cert.publicKey = std::move(*key);
  }

  if (version >= 1) {
    if (auto e = skipUniqueId(*tbs, 1, "x509: malformed issuerUniqueID")) return std::unexpected(*e);
    if (auto e = skipUniqueId(*tbs, 2, "x509: malformed subjectUniqueID")) return std::unexpected(*e);
  }
  if (version == 2) {
    auto entries = readExtensions(*tbs);
    if (!entries) return std::unexpected(entries.error());
    auto facts = decodeExtensions(*entries);
    if (!facts) return std::unexpected(facts.error());
    cert.isCA = facts->isCA;
    cert.dnsNames = std::move(facts->dnsNames);
    cert.ipAddresses = std::move(facts->ipAddresses);
  }

  if (!certificate->readBitString()) return fail("x509: malformed signature");
  if (!input.empty()) return fail("x509: trailing data");
  return cert;
}

Result<ParsedCertificate> parseCertificate(const std::string& filePath) {
  auto content = readWholeFile(filePath);
  if (!content) return std::unexpected(wrap("读取文件失败", content.error()));
  if (auto block = firstPemBlock(*content)) return decodeCertificate(*block);
  return decodeCertificate(*content);
}
