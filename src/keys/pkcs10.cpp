/*
 * Turns a DER certification request into a CertificationRequest that owns copies of its parts,
 * writes requests from such parts, and hands a decoded one to the signature check. While decoding,
 * the readers share a single der::Status, so a fault met deep in the key or the attributes reaches
 * decodeCertificationRequest, which turns it into one error near its end. Writing takes two steps:
 * encodeRequestInfo gives the bytes to sign, then encodeCertificationRequest wraps those same
 * bytes with the signature. The check depends on the info element being kept byte for byte.
 */
#include "keys/pkcs10.h"


#include "der/algorithm_identifier.h"
#include "der/oids.h"
#include "der/writer.h"
#include "text/quote.h"

namespace {

std::vector<uint8_t> copyOf(Bytes b) { return {b.begin(), b.end()}; }

constexpr std::string_view kMalformedInfo = "pkcs10: malformed request info";
constexpr std::string_view kMalformedSpki = "pkcs10: malformed subject public key info";
constexpr std::string_view kMalformedAttributes = "pkcs10: malformed attributes";
constexpr std::string_view kMalformedExtensionRequest = "pkcs10: malformed extension request";

void readSubjectPublicKeyInfo(der::Reader& info, CertificationRequest& r) {
  const der::Element element = info.element(der::kSequence, kMalformedSpki);
  der::Reader spki = info.over(element.content);
  der::Reader algorithmField = spki.enter(der::kSequence, kMalformedSpki);
  const der::AlgorithmIdentifier algorithm =
      der::readAlgorithmIdentifierContents(algorithmField, kMalformedSpki, kMalformedSpki);
  const der::BitString key = spki.bitString(kMalformedSpki);
  spki.expectEnd(kMalformedSpki);
  // Nothing is stored in r, and no key is decoded, from fields that did not read.
  if (!info.ok()) return;
  r.subjectPublicKeyInfo = copyOf(element.encoding);
  r.publicKeyAlgorithmOid = algorithm.oid;
  r.publicKeyAlgorithm = identifyPublicKeyAlgorithm(algorithm.oid);
  // An unknown algorithm is no fault: publicKey stays default-constructed, while the OID and the
  // raw element are still kept.
  if (r.publicKeyAlgorithm != PublicKeyAlgorithmId::Unknown) {
    r.publicKey = info.status().take(decodePublicKey(algorithm.oid, algorithm.parameters, key.rightAligned()));
  }
}

// The extensions of an extensionRequest value: SEQUENCE OF Extension, read as
// a certificate's are.
void readRequestedExtensions(der::Reader& attributes, const RequestAttribute& a, CertificationRequest& r) {
  der::Status& status = attributes.status();
  // Must come before front(), which has no element to give when the SET is empty.
  if (a.values.size() != 1) return status.refuse(std::string(kMalformedExtensionRequest));
  der::Reader value = attributes.over(a.values.front());
  der::Reader list = value.enter(der::kSequence, kMalformedExtensionRequest);
  value.expectEnd(kMalformedExtensionRequest);
  const std::vector<Extension> entries = readExtensionList(list, AfterExtensionValue::refused);
  if (!status.ok()) return;
  (void)status.take(decodeExtensions(entries, NameReading::lenient));
  // The decoded result is dropped: decodeExtensions runs only for the faults it leaves in the
  // status, and the list below is filled only when there are none.
  if (!status.ok()) return;
  // One budget for the whole list, not a new one per extension.
  DetailBudget budget;
  for (const auto& e : entries) {
    r.requestedExtensions.push_back({e.id, e.critical, copyOf(e.value), decodeExtensionDetail(e.id, e.value, budget)});
  }
}

// [0] IMPLICIT SET OF Attribute { type, values SET OF AttributeValue }.
void readAttributes(der::Reader& info, CertificationRequest& r) {
  der::Reader attributes = info.enter(der::contextConstructed(0), kMalformedAttributes);
  bool extensionsRead = false;
  while (!attributes.atEnd()) {
    // Tested only while input remains, so exactly 256 attributes pass and a 257th is refused
    // before it is read.
    if (r.attributes.size() == kMaxRequestAttributes) {
      return attributes.status().refuse("pkcs10: more than " + std::to_string(kMaxRequestAttributes) + " attributes");
    }
    der::Reader attribute = attributes.enter(der::kSequence, kMalformedAttributes);
    RequestAttribute a;
    a.type = attribute.oid(kMalformedAttributes);
    der::Reader values = attribute.enter(der::kSet, kMalformedAttributes);
    attribute.expectEnd(kMalformedAttributes);
    while (!values.atEnd()) a.values.push_back(copyOf(values.element(kMalformedAttributes).encoding));
    // An attribute that did not read whole is neither interpreted by its type nor stored.
    if (!attributes.ok()) return;
    if (a.type == oids::kExtensionRequest) {
      // A flag tells the repeat, so it is caught whatever the first extensionRequest held.
      if (extensionsRead) return attributes.status().refuse(std::string(kMalformedExtensionRequest));
      extensionsRead = true;
      readRequestedExtensions(attributes, a, r);
    }
    // An extensionRequest stays here in raw form too, beside requestedExtensions. The move comes
    // last because readRequestedExtensions reads from a.
    r.attributes.push_back(std::move(a));
  }
}

}  // namespace

Result<CertificationRequest> decodeCertificationRequest(Bytes der) {
  der::Status status;
  der::Reader input(der, status);
  const der::Element whole = input.element(der::kSequence, "pkcs10: malformed certification request");
  der::Reader request = input.over(whole.content);
  const der::Element infoElement = request.element(der::kSequence, kMalformedInfo);
  der::Reader info = request.over(infoElement.content);
  CertificationRequest r;
  const int64_t version = info.int64(kMalformedInfo);
  // The ok() test keeps a version that failed to read from being reported as an unsupported one.
  if (info.ok() && version != 0) status.refuse("pkcs10: unsupported version " + std::to_string(version));
  const der::Element subject = info.element(der::kSequence, "pkcs10: malformed subject");
  if (info.ok()) {
    r.subjectDer = copyOf(subject.encoding);
    // decodeName takes the contents without the identifier and length, which subjectDer keeps.
    r.subject = status.take(decodeName(subject.content));
  }
  readSubjectPublicKeyInfo(info, r);
  readAttributes(info, r);
  info.expectEnd(kMalformedInfo);
  der::Reader algorithmField = request.enter(der::kSequence, "pkcs10: malformed signature algorithm");
  der::AlgorithmIdentifier algorithm = der::readAlgorithmIdentifierContents(
      algorithmField, "pkcs10: malformed signature algorithm", "pkcs10: malformed signature algorithm");
  algorithmField.expectEnd("pkcs10: malformed signature algorithm");
  const der::BitString signature = request.bitString("pkcs10: malformed signature");
  request.expectEnd("pkcs10: trailing data");
  // The check above catches extra elements inside the outer SEQUENCE, this one bytes after it.
  input.expectEnd("pkcs10: trailing data");
  // The one exit for faults: the partly filled r is dropped here, and the signature fields below
  // are set only from a request that read whole.
  if (status.failed()) return fail(status.message(), ErrorKind::malformedRequest);
  r.signatureAlgorithm = identifySignatureAlgorithm(algorithm.oid, algorithm.parameters);
  if (algorithm.parameters) r.signatureParameters = copyOf(algorithm.parameters->encoding);
  // Moved only after identifySignatureAlgorithm has used the OID.
  r.signatureAlgorithmOid = std::move(algorithm.oid);
  r.signature = BitStringValue{copyOf(signature.bytes), signature.unusedBits};
  // Copied as received, not encoded anew, since the signature covers exactly these bytes.
  r.info = copyOf(infoElement.encoding);
  r.der = copyOf(whole.encoding);
  return r;
}

std::vector<uint8_t> encodeRequestInfo(Bytes subjectName, Bytes subjectPublicKeyInfo,
                                       const std::vector<RequestAttribute>& attributes) {
  der::Writer w;
  w.addConstructed(der::kSequence, [&](der::Writer& info) {
    // One zero content octet, so the element is 02 01 00.
    info.add(der::kInteger, std::vector<uint8_t>{0});
    info.addEncoded(subjectName);
    info.addEncoded(subjectPublicKeyInfo);
    // Written even without attributes, as the empty element A0 00, because readAttributes enters
    // [0] unconditionally.
    info.addConstructed(der::contextConstructed(0), [&](der::Writer& list) {
      for (const auto& a : attributes) {
        list.addConstructed(der::kSequence, [&](der::Writer& attribute) {
          attribute.addOid(a.type);
          attribute.addConstructed(der::kSet, [&](der::Writer& values) {
            for (const auto& v : a.values) values.addEncoded(v);
          });
        });
      }
    });
  });
  return w.take();
}

std::vector<uint8_t> encodeCertificationRequest(Bytes info, std::string_view signatureOid,
                                                const std::optional<std::vector<uint8_t>>& signatureParameters,
                                                const BitStringValue& signature) {
  der::Writer w;
  w.addConstructed(der::kSequence, [&](der::Writer& request) {
    // Must be the very bytes that were signed; they go in unchanged.
    request.addEncoded(info);
    request.addConstructed(der::kSequence, [&](der::Writer& algorithm) {
      algorithm.addOid(signatureOid);
      // With nullopt the field is left out altogether; an algorithm that wants an explicit NULL
      // needs the element 05 00 passed in.
      if (signatureParameters) algorithm.addEncoded(*signatureParameters);
    });
    request.addBitString(signature.bytes, signature.unusedBits);
  });
  return w.take();
}

RequestAttribute extensionRequest(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& extensions) {
  der::Writer w;
  w.addConstructed(der::kSequence, [&](der::Writer& list) {
    for (const auto& [id, value] : extensions) {
      list.addConstructed(der::kSequence, [&](der::Writer& e) {
        // No critical field is written: it is DEFAULT FALSE, which DER leaves out.
        e.addOid(id);
        e.add(der::kOctetString, value);
      });
    }
  });
  // The finished list is the attribute's single value, as readRequestedExtensions requires.
  return RequestAttribute{std::string(oids::kExtensionRequest), {w.take()}};
}

SignatureCheck checkRequestSignature(const CertificationRequest& request, Bytes sm2Id) {
  // Absent parameters stay nullopt, distinct from a present element; when present, this is a view
  // into the request, not a copy.
  std::optional<Bytes> parameters;
  if (request.signatureParameters) parameters = Bytes(*request.signatureParameters);
  return checkSignature(identifySignatureScheme(request.signatureAlgorithmOid, parameters), request.info,
                        request.signature, request.publicKey, sm2Id);
}
