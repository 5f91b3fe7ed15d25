/*
 * Decodes a DER certificate into a ParsedCertificate that owns copies of the bytes it keeps.
 * decodeCertificate takes the fields in the order in which they are encoded, with one reader for
 * the signed part and one for the parts around it. Errors gather in one der::Status that is tested
 * before the result is returned, so the helpers can run on after a failure and guard the steps
 * that need sound input. parseCertificate puts reading the file in front of this.
 */
#include "x509/certificate.h"

#include <algorithm>

#include "der/algorithm_identifier.h"
#include "der/pem.h"
#include "os/files.h"
#include "text/quote.h"
#include "x509/extensions.h"
#include "x509/time.h"

namespace {

std::vector<uint8_t> copyOf(Bytes b) { return {b.begin(), b.end()}; }

std::optional<std::vector<uint8_t>> parametersOf(const der::AlgorithmIdentifier& algorithm) {
  // Keeps absent parameters apart from present ones such as an encoded NULL;
  // identifySignatureAlgorithm treats the two differently for Ed25519.
  if (!algorithm.parameters) return std::nullopt;
  return copyOf(algorithm.parameters->encoding);
}

constexpr std::string_view kMalformedVersion = "x509: malformed version";
constexpr std::string_view kMalformedExtensions = "x509: malformed extensions";

// [0] EXPLICIT Version DEFAULT v1: 0, 1 or 2.
int64_t readVersion(der::Reader& tbs) {
  auto field = tbs.optional(der::contextConstructed(0), kMalformedVersion);
  // An absent field means version 1, which is encoded as 0. The number returned is one less than
  // the version's name: 2 stands for version 3.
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
  // Takes one element from each reader, so it must run after the serial number and before the
  // issuer in tbs, and before the signature bits are read from certificate.
  der::Element inner = tbs.element(der::kSequence, "x509: malformed signature algorithm identifier");
  der::Element outer = certificate.element(der::kSequence, "x509: malformed algorithm identifier");
  // Compares octet by octet, so the parameters must agree as well as the OID; NULL in one and
  // nothing in the other is a mismatch.
  if (!std::ranges::equal(inner.content, outer.content)) {
    tbs.status().refuse("x509: inner and outer signature algorithm identifiers don't match");
  }
  der::AlgorithmIdentifier algorithm = algorithmOf(tbs, outer);
  cert.signatureAlgorithm = identifySignatureAlgorithm(algorithm.oid, algorithm.parameters);
  cert.signatureParameters = parametersOf(algorithm);
  // Moved last, because the identification above still reads the OID.
  cert.signatureAlgorithmOid = std::move(algorithm.oid);
}

// A Name, and its encoding into `encoding`.
DistinguishedName readName(der::Reader& tbs, std::string_view field, std::vector<uint8_t>& encoding) {
  der::Element name = tbs.element(der::kSequence, field);
  // Keeps the whole element, tag and length included, while decodeName below is given the content
  // alone.
  encoding = copyOf(name.encoding);
  // Decodes the name only while no error is recorded; otherwise an empty name stands in, and
  // decodeCertificate discards it with the rest.
  return tbs.ok() ? tbs.status().take(decodeName(name.content)) : DistinguishedName{};
}

void readSubjectPublicKeyInfo(der::Reader& tbs, ParsedCertificate& cert) {
  der::Element element = tbs.element(der::kSequence, "x509: malformed spki");
  der::Reader spki = tbs.over(element.content);
  der::Element algorithmField = spki.element(der::kSequence, "x509: malformed public key algorithm identifier");
  der::AlgorithmIdentifier algorithm = algorithmOf(spki, algorithmField);
  cert.publicKeyAlgorithm = identifyPublicKeyAlgorithm(algorithm.oid);
  der::BitString key = spki.bitString("x509: malformed subjectPublicKey");
  cert.subjectPublicKeyInfo = copyOf(element.encoding);
  // Copied rather than moved, since decodePublicKey below still needs the OID.
  cert.publicKeyAlgorithmOid = algorithm.oid;
  cert.publicKeyParameters = parametersOf(algorithm);
  cert.subjectPublicKey = BitStringValue{copyOf(key.bytes), key.unusedBits};
  // A key of an unknown algorithm is not an error: cert.publicKey is left unset by this function,
  // and the OID, parameters and raw bits remain for the caller. For a known algorithm, a key that
  // cannot be decoded fails the certificate.
  if (spki.ok() && cert.publicKeyAlgorithm != PublicKeyAlgorithmId::Unknown) {
    cert.publicKey = spki.status().take(decodePublicKey(algorithm.oid, algorithm.parameters, key.rightAligned()));
  }
}

// Extensions ([3] EXPLICIT SEQUENCE of Extension) as entries; the values
// point into the certificate's bytes.
std::vector<Extension> readExtensions(der::Reader& tbs) {
  auto wrapper = tbs.optional(der::contextConstructed(3), kMalformedExtensions);
  if (!wrapper) return {};
  der::Reader list = tbs.over(wrapper->content).enter(der::kSequence, kMalformedExtensions);
  return readExtensionList(list, AfterExtensionValue::ignored);
}

// What follows the key: the unique identifiers (version 2 and 3) and the
// extensions (version 3).
void readVersionedFields(der::Reader& tbs, int64_t version, NameReading reading, ParsedCertificate& cert) {
  // The encoded number 1 is version 2. Both identifiers are optional, hence the peek before each
  // read.
  if (version >= 1) {
    if (tbs.peek(der::contextPrimitive(1))) tbs.bitString(der::contextPrimitive(1), "x509: malformed issuerUniqueID");
    if (tbs.peek(der::contextPrimitive(2))) tbs.bitString(der::contextPrimitive(2), "x509: malformed subjectUniqueID");
  }
  // Extensions are read for version 3 alone, encoded as 2.
  if (version != 2) return;
  const std::vector<Extension> entries = readExtensions(tbs);
  // Stops here so that decodeExtensions does not judge a list that was cut short by an error.
  if (!tbs.ok()) return;
  ExtensionFacts facts = tbs.status().take(decodeExtensions(entries, reading));
  if (!tbs.ok()) return;
  cert.isCA = facts.isCA;
  cert.dnsNames = std::move(facts.dnsNames);
  cert.ipAddresses = std::move(facts.ipAddresses);
  // The details are read only from extensions that decodeExtensions has
  // judged, and their reading cannot fail.
  cert.extensions.reserve(entries.size());
  // One budget serves the whole loop, so the extensions draw on it together; creating it inside
  // the loop would start it afresh for each.
  DetailBudget budget;
  for (const auto& e : entries) {
    // The value is copied because the entry points into the input, which may be gone before the
    // certificate is.
    cert.extensions.push_back({e.id, e.critical, copyOf(e.value), decodeExtensionDetail(e.id, e.value, budget)});
  }
}

}  // namespace

Result<ParsedCertificate> decodeCertificate(Bytes der, NameReading reading) {
  der::Status status;
  // Stands outside the certificate element, so that expectEnd can later tell whether anything
  // follows it.
  der::Reader input(der, status);
  der::Element whole = input.element(der::kSequence, "x509: malformed certificate");
  der::Reader certificate = input.over(whole.content);
  der::Element tbsElement = certificate.element(der::kSequence, "x509: malformed tbs certificate");
  der::Reader tbs = certificate.over(tbsElement.content);
  ParsedCertificate cert;
  const int64_t version = readVersion(tbs);
  // A view into the input; its octets are copied below, once decoding has succeeded.
  const Bytes serial = tbs.integer("x509: malformed serial number");
  cert.serialNumber = BigInt::fromSigned(serial);
  readSignatureAlgorithm(certificate, tbs, cert);
  cert.issuer = readName(tbs, "x509: malformed issuer", cert.issuerDer);
  der::Reader validity = tbs.enter(der::kSequence, "x509: malformed validity");
  // The two calls advance the same reader, so their order decides which time is which.
  cert.notBefore = readCertificateTime(validity);
  cert.notAfter = readCertificateTime(validity);
  cert.subject = readName(tbs, "x509: malformed subject", cert.subjectDer);
  readSubjectPublicKeyInfo(tbs, cert);
  readVersionedFields(tbs, version, reading, cert);
  // What follows the fields this version has, in tbsCertificate or after the
  // signature, is not examined: the fields are the certificate's, and its
  // signature covers the rest. Nothing may follow the certificate itself.
  const der::BitString signature = certificate.bitString("x509: malformed signature");
  input.expectEnd("x509: trailing data");
  // Must come before the result is used: after a failure, the fields above may hold placeholders.
  if (status.failed()) return fail(status.message(), ErrorKind::malformedCertificate);
  cert.version = static_cast<int>(version);
  cert.serialNumberBytes = copyOf(serial);
  cert.der = copyOf(whole.encoding);
  // The element with its tag and length, which is the exact text that the signature covers.
  cert.tbsCertificate = copyOf(tbsElement.encoding);
  cert.signatureValue = BitStringValue{copyOf(signature.bytes), signature.unusedBits};
  return cert;
}

// Works from the OID and parameters instead of the signatureAlgorithm id, because ids are coarser:
// the SHA-224 algorithms all have the id Unknown and yet differ in scheme.
SignatureScheme signatureSchemeOf(const ParsedCertificate& certificate) {
  std::optional<Bytes> parameters;
  if (certificate.signatureParameters) parameters = Bytes(*certificate.signatureParameters);
  return identifySignatureScheme(certificate.signatureAlgorithmOid, parameters);
}

Result<ParsedCertificate> parseCertificate(const std::string& filePath, NameReading reading) {
  auto file = readInputFile(filePath);
  if (!file) return std::unexpected(file.error());
  // The decoded file is a temporary that lives until this statement ends, which is long enough
  // because the certificate holds its own copies.
  return decodeCertificate(decodeFile(std::move(*file), false).der, reading);
}
