/*
 * Recognises signedData bundles and takes the certificates out of them. hasBundleShape looks at
 * the leading headers only; readCertificateBundle converts BER where needed and has readBundle
 * walk the whole structure; decodeBundleCertificates then parses the encodings that were kept. All
 * readers of one walk report to a shared status, so readBundle can run on after a fault, and its
 * result counts only once readCertificateBundle has checked that status.
 */
#include "keys/pkcs7.h"

#include <optional>
#include <string>

#include "der/ber.h"
#include "der/oids.h"
#include "der/reader.h"
#include "der/writer.h"
#include "keys/recognise.h"

namespace {

bool isSignedData(std::string_view oid) { return oid == oids::kPkcs7SignedData || oid == oids::kGmSignedData; }

constexpr std::string_view kMalformedContentInfo = "pkcs7: malformed content info";
constexpr std::string_view kMalformedSignedData = "pkcs7: malformed signed data";
constexpr std::string_view kMalformedCertificates = "pkcs7: malformed certificates";

// The elements of a SET (or an IMPLICIT SET) counted, each framed.
size_t countElements(der::Reader set, std::string_view field) {
  size_t n = 0;
  for (; !set.atEnd(); ++n) set.element(field);
  return n;
}

// The certificates field is optional: without it the bundle stays empty and no fault is raised.
void readCertificates(der::Reader& signedData, CertificateBundle& bundle) {
  if (!signedData.peek(der::contextConstructed(0))) return;
  der::Reader certificates = signedData.enter(der::contextConstructed(0), kMalformedCertificates);
  while (!certificates.atEnd()) {
    const std::optional<uint8_t> tag = certificates.peekTag();
    // The top two bits of a tag are its class and the low five its number. 0xa1 gives class 0x80,
    // context-specific, and number 1, so it is refused as choice [1]; a certificate's 0x30 gives
    // class 0 and passes.
    if (tag && (*tag & 0xc0) == der::kContextSpecific) {
      // extendedCertificate [0], attribute certificates [1] [2], other [3]
      const unsigned number = *tag & 0x1f;
      return certificates.status().refuse("pkcs7: unsupported certificate choice [" + std::to_string(number) + "]");
    }
    const der::Element certificate = certificates.element(der::kSequence, kMalformedCertificates);
    // Leaves before an element that failed to read can be stored.
    if (!certificates.ok()) return;
    // Tested after an element has been read, so a bundle of exactly kMaxBundleItems certificates
    // leaves moreCertificates false.
    if (bundle.certificates.size() == kMaxBundleItems) {
      bundle.moreCertificates = true;  // framed, to read the bundle to its end
      continue;
    }
    // Copied, not viewed: the bytes may belong to the converted buffer in readCertificateBundle,
    // which is gone once that function returns.
    bundle.certificates.emplace_back(certificate.encoding.begin(), certificate.encoding.end());
  }
}

CertificateBundle readBundle(der::Reader& input) {
  CertificateBundle bundle;
  der::Reader contentInfo = input.enter(der::kSequence, kMalformedContentInfo);
  const std::string type = contentInfo.oid(kMalformedContentInfo);
  // ok() comes first so that an unreadable OID keeps its malformed fault instead of being reported
  // as an unsupported type.
  if (contentInfo.ok() && !isSignedData(type)) {
    contentInfo.status().refuse("pkcs7: unsupported content type " + type);
    return bundle;
  }
  bundle.gmt0010 = type == oids::kGmSignedData;
  der::Reader explicitContent = contentInfo.enter(der::contextConstructed(0), kMalformedContentInfo);
  // Can be checked before the content is read, because enter has already moved contentInfo past
  // the [0] element.
  contentInfo.expectEnd("pkcs7: trailing data");
  der::Reader signedData = explicitContent.enter(der::kSequence, kMalformedSignedData);
  explicitContent.expectEnd("pkcs7: trailing data");
  signedData.int64(kMalformedSignedData);  // version: not interpreted
  countElements(signedData.enter(der::kSet, kMalformedSignedData), kMalformedSignedData);  // digestAlgorithms
  der::Reader inner = signedData.enter(der::kSequence, kMalformedSignedData);  // contentInfo
  inner.oid(kMalformedSignedData);
  if (!inner.atEnd()) inner.element(der::contextConstructed(0), kMalformedSignedData);  // a signed message's content
  inner.expectEnd(kMalformedSignedData);
  readCertificates(signedData, bundle);
  if (signedData.peek(der::contextConstructed(1))) {
    bundle.crls = countElements(signedData.enter(der::contextConstructed(1), kMalformedSignedData), kMalformedSignedData);
  }
  bundle.signers = countElements(signedData.enter(der::kSet, kMalformedSignedData), kMalformedSignedData);
  signedData.expectEnd(kMalformedSignedData);
  input.expectEnd("pkcs7: trailing data");
  return bundle;
}

}  // namespace

bool hasBundleShape(Bytes input) {
  const auto outer = der::readBerHeader(input);
  if (!outer || outer->tag != der::kSequence) return false;
  const Bytes rest = input.subspan(outer->headerLength);
  const auto type = der::readBerHeader(rest);
  // An OID is primitive and so cannot have an indefinite length; the slicing below also needs a
  // definite one.
  if (!type || type->tag != der::kOid || type->indefinite) return false;
  // The OID element on its own, in DER (its length in the shortest form).
  der::Writer oid;
  oid.add(der::kOid, rest.subspan(type->headerLength, type->length));
  der::Status status;
  const std::string dotted = der::Reader(oid.bytes(), status).oid();
  if (!status.ok() || !isSignedData(dotted)) return false;
  // Skips the OID's header and contents to reach the next field: for RFC 2315's signedData in DER
  // that is 2 + 9 = 11 bytes.
  const auto content = der::readBerHeader(rest.subspan(type->headerLength + type->length));
  return content && content->tag == der::contextConstructed(0);
}

Result<CertificateBundle> readCertificateBundle(Bytes input) {
  auto converted = der::berToDerIfNeeded(input);
  if (!converted) return fail("pkcs7: " + converted.error().message, ErrorKind::malformedBundle);
  // An empty optional means that no conversion was needed, and the input is read in place.
  // Otherwise der views the buffer inside converted, which has to live until readBundle is done.
  const Bytes der = *converted ? Bytes(**converted) : input;
  der::Status status;
  der::Reader reader(der, status);
  CertificateBundle bundle = readBundle(reader);
  if (status.failed()) return fail(status.message(), ErrorKind::malformedBundle);
  return bundle;
}

Result<std::vector<ParsedCertificate>> decodeBundleCertificates(const CertificateBundle& bundle) {
  std::vector<ParsedCertificate> out;
  for (size_t i = 0; i < bundle.certificates.size(); ++i) {
    auto cert = decodeCertificate(bundle.certificates[i], NameReading::lenient);
    // Counts from 1 for the reader, so index 0 is reported as certificate 1. One failure drops the
    // certificates already decoded.
    if (!cert) return fail(wrap("解析证书失败: 证书包中第 " + std::to_string(i + 1) + " 张", cert.error()));
    out.push_back(std::move(*cert));
  }
  return out;
}
