/*
 * Turns Findings into JSON: renderJson builds a single document, and renderScanJsonLines builds
 * one for each listed scan entry, then a summary and an error if there is one. JsonWriter writes
 * in the order of the calls, so a helper that writes one object must follow a json.name call or
 * sit in an array, while one with a memberName parameter writes its whole member. In renderJson an
 * absent section is left out, whereas absent fields inside a section are mostly null. Extension
 * lists share one Shown per certificate or request, which caps the entries and counts those left
 * out.
 */
#include "display/json_report.h"

#include <algorithm>

#include "der/oids.h"
#include "der/pem.h"
#include "display/algorithm_names.h"
#include "display/certificate_text.h"
#include "display/names.h"
#include "display/scheme_names.h"
#include "display/sm2_json.h"
#include "text/datetime.h"
#include "text/hex.h"
#include "text/base64.h"
#include "text/ip_address.h"
#include "x509/extension_names.h"

// The switch has no default, so a compiler that checks enum switches can report an ErrorKind added
// without a case. At run time such a value would leave the switch and come out as
// "malformed-input", like ErrorKind::malformed itself.
std::string_view errorCode(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::malformed: return "malformed-input";
    case ErrorKind::malformedCertificate: return "malformed-certificate";
    case ErrorKind::malformedContainer: return "malformed-container";
    case ErrorKind::malformedKey: return "malformed-key";
    case ErrorKind::malformedPkcs12: return "malformed-pkcs12";
    case ErrorKind::malformedPublicKey: return "malformed-public-key";
    case ErrorKind::malformedEnvelope: return "malformed-envelope";
    case ErrorKind::fileUnreadable: return "file-unreadable";
    case ErrorKind::decryptionFailed: return "decryption-failed";
    case ErrorKind::wrongPassword: return "wrong-password";
    case ErrorKind::wrongKeyType: return "wrong-key-type";
    case ErrorKind::keyMismatch: return "key-mismatch";
    case ErrorKind::limitExceeded: return "limit-exceeded";
    case ErrorKind::unsupported: return "unsupported";
    case ErrorKind::missingOption: return "missing-option";
    case ErrorKind::invalidArgument: return "invalid-argument";
    case ErrorKind::verificationFailed: return "verification-failed";
    case ErrorKind::notFound: return "not-found";
    case ErrorKind::unrecognised: return "unrecognised-input";
    case ErrorKind::internal: return "internal-error";
    case ErrorKind::outOfMemory: return "out-of-memory";
    case ErrorKind::malformedRequest: return "malformed-request";
    case ErrorKind::malformedBundle: return "malformed-bundle";
  }
  return "malformed-input";
}

namespace {

// JSON hex is lower-case whatever form the text output uses; the hex that generalNameValue returns
// is the exception, being upper-case for both renderers.
std::string lowerHex(Bytes bytes) { return hexEncode(bytes, false); }

// Whole days, the count the text form shows ("还剩 N 天", "已过期 N 天"): 0
// for a certificate that expired an hour ago, -1 a day later.
int64_t wholeDays(int64_t seconds) {
  constexpr int64_t kDay = 86400;
  // Division truncates toward zero, so 3600 and -3600 both give 0 and the expired member has to
  // tell them apart; -90000 gives -1 and 90000 gives 1.
  return seconds / kDay;
}

// {"name": ..., "oid": ...}; the name is null when the program has none.
void writeAlgorithm(JsonWriter& json, std::string_view memberName, const std::optional<std::string>& name,
                    std::string_view oid) {
  json.name(memberName);
  json.beginObject();
  json.name("name");
  if (name) json.string(*name);
  else json.null();
  json.member("oid", oid);
  json.endObject();
}

void writeStrings(JsonWriter& json, std::string_view memberName, const std::vector<std::string>& items) {
  json.name(memberName);
  json.beginArray();
  for (const auto& item : items) json.string(item);
  json.endArray();
}

// null stands for a value that is absent, and an empty string for one that is present with no
// octets.
void writeNullableHex(JsonWriter& json, std::string_view memberName, const std::optional<std::vector<uint8_t>>& bytes) {
  json.name(memberName);
  if (bytes) json.string(lowerHex(*bytes));
  else json.null();
}

// The entries of one certificate's extensions shown so far, and those one
// extension has left out (its member "omittedEntries").
struct Shown {
  // The budget runs on from one extension to the next, whereas omitted is set back to 0 by
  // writeExtension, so it describes a single extension.
  ShownBudget budget;
  size_t omitted = 0;
  // How many of the entries are shown; the others are counted as left out.
  template <class Entry>
  size_t take(const std::vector<Entry>& items) {
    // Reserves room for the whole list at once, before its items are written, so the caller must
    // write exactly the first n. With 3 entries left and 5 plain items, n is 3, left drops to 0
    // and omitted grows by 2.
    const size_t n = std::min(items.size(), budget.left);
    budget.left -= n;
    // The last item may stand for a remainder its reader did not split, which entriesFrom counts
    // in full. When n reaches the list's size it adds 0.
    omitted += entriesFrom(items, n);
    return n;
  }
};

void writeBitNames(JsonWriter& json, std::string_view memberName, const BitStringValue& bits,
                   std::span<const std::string_view> names, Shown& shown) {
  json.name(memberName);
  json.beginArray();
  // How many bits are set is not known beforehand, so they are taken from the budget one by one as
  // nextSet finds them; the loop ends when nextSet returns size() or more.
  for (size_t n = bits.nextSet(0); n < bits.size(); n = bits.nextSet(n + 1)) {
    if (!shown.budget.take()) {
      // Bit n was found but not written, so the count starts at n itself. The array is still
      // closed below, and the reader learns of the rest from omittedEntries.
      shown.omitted += bits.countSet(n);
      break;
    }
    // A bit past the end of the names is written by number without a blank, "bit12", where the
    // text form has "bit 12".
    json.string(n < names.size() ? std::string(names[n]) : "bit" + std::to_string(n));
  }
  json.endArray();
}

std::string_view generalNameType(GeneralName::Kind kind) {
  using Kind = GeneralName::Kind;
  switch (kind) {
    case Kind::otherName: return "otherName";
    case Kind::rfc822Name: return "email";
    case Kind::dNSName: return "dns";
    case Kind::x400Address: return "x400Address";
    case Kind::directoryName: return "directoryName";
    case Kind::ediPartyName: return "ediPartyName";
    case Kind::uniformResourceIdentifier: return "uri";
    case Kind::iPAddress: return "ip";
    case Kind::registeredID: return "registeredId";
    case Kind::unreadable: break;
  }
  return "unreadable";
}

// {"type": ..., "value": ...}: the value as data (generalNameValue), escaped
// once, by the JSON writer; "valid": false for a name that breaks its
// IA5String.
void writeGeneralName(JsonWriter& json, const GeneralName& n, bool constraint = false) {
  json.beginObject();
  json.member("type", generalNameType(n.kind));
  // The value goes in unescaped, as the writer escapes strings; escaping it here as the text form
  // does would change the data a reader gets back.
  json.member("value", generalNameValue(n, constraint));
  // An otherName keeps its type's OID in text, while its value comes from other fields through
  // generalNameValue.
  if (n.kind == GeneralName::Kind::otherName) json.member("oid", n.text);
  if (breaksIA5(n)) json.member("valid", false);
  json.endObject();
}

void writeGeneralNames(JsonWriter& json, std::string_view memberName, const std::vector<GeneralName>& names,
                       Shown& shown) {
  json.name(memberName);
  json.beginArray();
  const size_t count = shown.take(names);
  for (size_t i = 0; i < count; ++i) writeGeneralName(json, names[i]);
  json.endArray();
}

// null means the certificate has no such list; an empty array means the list is there but empty,
// or that the budget was used up before it.
void writeNullableNames(JsonWriter& json, std::string_view memberName, const std::optional<std::vector<GeneralName>>& names,
                        Shown& shown) {
  if (names) {
    writeGeneralNames(json, memberName, *names, shown);
  } else {
    json.name(memberName);
    json.null();
  }
}

// The unnamed Shown parameter keeps the signature the same as in the other overloads, so the
// visitor in writeExtension can call them alike. The overloads write members straight into the
// extension's open object, so their names must differ from oid, name, critical, length and
// omittedEntries.
void writeDetail(JsonWriter& json, const BasicConstraints& b, Shown&) {
  json.member("ca", b.cA);
  json.name("pathLength");
  if (b.pathLenConstraint) json.integer(*b.pathLenConstraint);
  else json.null();
}

void writeDetail(JsonWriter& json, const KeyUsage& k, Shown& shown) {
  writeBitNames(json, "usages", k.bits, kKeyUsageNames, shown);
}

void writeDetail(JsonWriter& json, const ExtendedKeyUsage& e, Shown& shown) {
  json.name("purposes");
  json.beginArray();
  const size_t count = shown.take(e.purposes);
  for (size_t i = 0; i < count; ++i) {
    const std::string& p = e.purposes[i];
    json.beginObject();
    json.name("name");
    // A purpose without a known name still gets its object, with a null name, so the OID is kept.
    const std::string_view name = nameOf(kExtendedKeyUsageNames, p);
    if (name.empty()) json.null();
    else json.string(name);
    json.member("oid", p);
    json.endObject();
  }
  json.endArray();
}

void writeDetail(JsonWriter& json, const SubjectKeyIdentifier& k, Shown&) {
  json.member("keyIdentifier", lowerHex(k.keyIdentifier));
}

void writeDetail(JsonWriter& json, const AuthorityKeyIdentifier& a, Shown& shown) {
  writeNullableHex(json, "keyIdentifier", a.keyIdentifier);
  writeNullableNames(json, "issuer", a.authorityCertIssuer, shown);
  writeNullableHex(json, "serialNumberHex", a.authorityCertSerialNumber);
}

void writeDetail(JsonWriter& json, const AlternativeNames& a, Shown& shown) { writeGeneralNames(json, "names", a.names, shown); }

void writeDetail(JsonWriter& json, const CrlDistributionPoints& c, Shown& shown) {
  json.name("points");
  json.beginArray();
  // The points are reserved first and their names and reasons then draw on what remains, so outer
  // entries win over nested ones. Given a full budget and 1000 points of one name each, the points
  // use it up and the names are counted as omitted; the text form goes point by point and shows
  // 500 points with their names.
  const size_t count = shown.take(c.points);
  for (size_t i = 0; i < count; ++i) {
    const DistributionPoint& p = c.points[i];
    json.beginObject();
    writeNullableNames(json, "fullName", p.fullName, shown);
    // Three outcomes: null when the field is absent, an empty array when no bit is set or none may
    // be shown, and otherwise the names.
    if (p.reasons) {
      writeBitNames(json, "reasons", *p.reasons, kReasonFlagNames, shown);
    } else {
      json.name("reasons");
      json.null();
    }
    writeNullableNames(json, "crlIssuer", p.cRLIssuer, shown);
    json.endObject();
  }
  json.endArray();
}

void writeDetail(JsonWriter& json, const InformationAccess& a, Shown& shown) {
  json.name("descriptions");
  json.beginArray();
  const size_t count = shown.take(a.descriptions);
  for (size_t i = 0; i < count; ++i) {
    const AccessDescription& d = a.descriptions[i];
    json.beginObject();
    json.name("method");
    json.beginObject();
    json.name("name");
    const std::string_view name = nameOf(kAccessMethodAndQualifierNames, d.accessMethod);
    if (name.empty()) json.null();
    else json.string(name);
    json.member("oid", d.accessMethod);
    json.endObject();
    json.name("location");
    if (d.accessLocation) writeGeneralName(json, *d.accessLocation);
    else json.null();
    json.endObject();
  }
  json.endArray();
}

void writeDetail(JsonWriter& json, const CertificatePolicies& c, Shown& shown) {
  json.name("policies");
  json.beginArray();
  const size_t count = shown.take(c.policies);
  for (size_t i = 0; i < count; ++i) {
    const PolicyInformation& p = c.policies[i];
    json.beginObject();
    json.member("oid", p.policyIdentifier);
    // The qualifiers are sorted into two lists first, because each list becomes an array of its
    // own and the writer cannot go back to an earlier one. A qualifier of another kind takes its
    // entry from the budget but appears in neither list.
    std::vector<std::string> cps, notices;
    const size_t qualifiers = shown.take(p.qualifiers);
    for (size_t j = 0; j < qualifiers; ++j) {
      const PolicyQualifier& q = p.qualifiers[j];
      if (q.cpsUri) cps.push_back(*q.cpsUri);
      // A notice is listed for its explicit text; one that has just a reference is not.
      if (q.userNotice && q.userNotice->explicitText) notices.push_back(q.userNotice->explicitText->text);
    }
    writeStrings(json, "cpsUris", cps);
    writeStrings(json, "userNotices", notices);
    json.endObject();
  }
  json.endArray();
}

void writeSubtrees(JsonWriter& json, std::string_view memberName, const std::vector<GeneralSubtree>& subtrees, Shown& shown) {
  json.name(memberName);
  json.beginArray();
  const size_t count = shown.take(subtrees);
  for (size_t i = 0; i < count; ++i) writeGeneralName(json, subtrees[i].base, true);
  json.endArray();
}

void writeDetail(JsonWriter& json, const NameConstraints& n, Shown& shown) {
  // Permitted subtrees draw on the budget first, so the excluded ones are the first to be left
  // out.
  writeSubtrees(json, "permitted", n.permittedSubtrees, shown);
  writeSubtrees(json, "excluded", n.excludedSubtrees, shown);
}

void writeExtension(JsonWriter& json, const CertificateExtension& e, Shown& shown) {
  json.beginObject();
  json.member("oid", e.id);
  json.name("name");
  const std::string_view name = nameOf(kExtensionNames, e.id);
  if (name.empty()) json.null();
  else json.string(name);
  json.member("critical", e.critical);
  json.member("length", static_cast<int64_t>(e.value.size()));
  // Cleared for this extension only; the budget itself is left alone, so a certificate with 900
  // entries in its first extension has 100 for the rest.
  shown.omitted = 0;
  std::visit(
      [&](const auto& detail) {
        // An extension with no parsed detail holds monostate, for which no writeDetail exists; if
        // constexpr drops the call, and oid, name, critical and length are all such an extension
        // gets.
        if constexpr (!std::is_same_v<std::decay_t<decltype(detail)>, std::monostate>) writeDetail(json, detail, shown);
      },
      e.detail);
  // Known only after the detail has been written, hence its place at the end. No member means
  // nothing was left out.
  if (shown.omitted > 0) json.member("omittedEntries", static_cast<int64_t>(shown.omitted));
  json.endObject();
}

std::string_view roleCode(CertificateRole role) {
  switch (role) {
    case CertificateRole::signing: return "signing";
    case CertificateRole::encryption: return "encryption";
    case CertificateRole::none: break;
  }
  return "none";
}

// A certificate's (or a request's) key: its algorithm and size, and the
// point of an elliptic-curve key.
void writeKeyOf(JsonWriter& json, const CertificatePublicKey& publicKey, const std::optional<PublicKeyFacts>& ec) {
  // Size means something different for each key type: the bit length of the curve order for EC, of
  // the modulus for RSA and of p for DSA. Ed25519 is fixed at 256, and 0 stands for a key that was
  // not parsed.
  struct Bits {
    int operator()(const std::monostate&) const { return 0; }
    int operator()(const ECPublicKey& k) const { return curveOrder(k.curve).bitLength(); }
    int operator()(const RSAPublicKey& k) const { return k.n.bitLength(); }
    int operator()(const DSAPublicKey& k) const { return k.p.bitLength(); }
    int operator()(const Ed25519PublicKey&) const { return 256; }
  };
  json.beginObject();
  struct Type {
    std::string_view operator()(const std::monostate&) const { return "unknown"; }
    std::string_view operator()(const ECPublicKey&) const { return "EC"; }
    std::string_view operator()(const RSAPublicKey&) const { return "RSA"; }
    std::string_view operator()(const DSAPublicKey&) const { return "DSA"; }
    std::string_view operator()(const Ed25519PublicKey&) const { return "Ed25519"; }
  };
  json.member("type", std::visit(Type{}, publicKey));
  json.member("bits", std::visit(Bits{}, publicKey));
  // When ec is absent the object ends after type and bits, without null members for the curve and
  // point.
  if (ec) {
    const PublicKeyFacts& k = *ec;
    json.member("curve", curveName(k.key.curve));
    json.member("curveOid", curveOid(k.key.curve));
    // The coordinates are padded to the curve's width, so the point has one fixed length per
    // curve: for 32-octet coordinates, 1 + 32 + 32 = 65 octets or 130 hex digits.
    json.member("point", lowerHex(uncompressedPoint(k.key, coordinateBytes(k.key.curve))));
    json.name("pem");
    if (k.subjectPublicKeyInfo) json.string(pemEncode("PUBLIC KEY", *k.subjectPublicKeyInfo));
    else json.null();
  }
  json.endObject();
}

}  // namespace

// Writes one certificate object. renderJson, writePkcs12 and writeVerification come through here,
// so a member added or renamed changes in each of those places. A fresh Shown for each call gives
// a certificate its own 1000 entries.
void writeCertificateJson(JsonWriter& json, const CertificateFacts& facts) {
  const ParsedCertificate& c = facts.certificate;
  json.beginObject();
  json.member("subject", displayString(c.subject));
  json.member("issuer", displayString(c.issuer));
  json.member("serialNumber", c.serialNumber.toDecimal());
  json.member("serialNumberHex", lowerHex(c.serialNumberBytes));
  writeAlgorithm(json, "signatureAlgorithm", signatureAlgorithmName(c), c.signatureAlgorithmOid);
  writeAlgorithm(json, "publicKeyAlgorithm", publicKeyAlgorithmName(c), c.publicKeyAlgorithmOid);
  json.member("notBefore", formatRfc3339(c.notBefore));
  json.member("notAfter", formatRfc3339(c.notAfter));
  json.member("expired", facts.expired);
  json.member("isCA", c.isCA);
  // As many of the names as the report shows entries; the rest counted.
  const size_t dnsShown = std::min(c.dnsNames.size(), kMaxShownEntries);
  // Each of the two lists has its own limit, apart from the extensions' budget: 1200 DNS names
  // give 1000 items and an omittedDnsNames of 200, however many entries the extensions show.
  const size_t ipShown = std::min(c.ipAddresses.size(), kMaxShownEntries);
  json.name("dnsNames");
  json.beginArray();
  for (size_t i = 0; i < dnsShown; ++i) json.string(c.dnsNames[i]);
  json.endArray();
  json.name("ipAddresses");
  json.beginArray();
  for (size_t i = 0; i < ipShown; ++i) json.string(formatIPAddress(c.ipAddresses[i]));
  json.endArray();
  if (dnsShown < c.dnsNames.size()) json.member("omittedDnsNames", static_cast<int64_t>(c.dnsNames.size() - dnsShown));
  if (ipShown < c.ipAddresses.size()) json.member("omittedIpAddresses", static_cast<int64_t>(c.ipAddresses.size() - ipShown));
  json.name("fingerprints");
  json.beginObject();
  const Fingerprints fingerprints = fingerprintsOf(facts.certificate);
  json.member("sha256", lowerHex(fingerprints.sha256));
  json.member("sm3", lowerHex(fingerprints.sm3));
  json.member("sha1", lowerHex(fingerprints.sha1));
  json.endObject();
  json.member("version", c.version + 1);
  json.member("notYetValid", facts.notYetValid);
  json.member("daysLeft", wholeDays(facts.secondsLeft));
  json.name("publicKey");
  writeKeyOf(json, facts.certificate.publicKey, facts.publicKey);
  writeNullableHex(json, "za", defaultZaOf(facts.certificate));
  json.member("role", roleCode(facts.role));
  json.name("extensions");
  json.beginArray();
  // Declared outside the loop so that the budget carries over from extension to extension in the
  // order the certificate lists them.
  Shown shown;
  for (const auto& e : c.extensions) writeExtension(json, e, shown);
  json.endArray();
  json.endObject();
}

// Writes the same curve, curveOid, point and pem members as writeKeyOf does for an elliptic-curve
// key, so a change to one belongs in the other too. pem is null when the encoded key is not at
// hand.
void writePublicKeyJson(JsonWriter& json, const PublicKeyFacts& facts) {
  json.beginObject();
  json.member("curve", curveName(facts.key.curve));
  json.member("curveOid", curveOid(facts.key.curve));
  json.member("point", lowerHex(uncompressedPoint(facts.key, coordinateBytes(facts.key.curve))));
  json.name("pem");
  if (facts.subjectPublicKeyInfo) json.string(pemEncode("PUBLIC KEY", *facts.subjectPublicKeyInfo));
  else json.null();
  json.endObject();
}

void writeErrorJson(JsonWriter& json, const Error& error) {
  json.beginObject();
  json.member("code", errorCode(error.kind));
  // The Chinese words of the text form first, when it has them; the
  // reader's words then as the detail.
  if (error.summary.empty()) {
    // With no summary the message stands alone and there is no detail member; message is present
    // in both cases, so a reader can rely on it.
    json.member("message", error.message);
  } else {
    json.member("message", error.summary);
    json.member("detail", error.message);
  }
  json.endObject();
}

namespace {

std::string_view pathEndCode(PathEnd end) {
  switch (end) {
    case PathEnd::selfSigned: return "self-signed";
    case PathEnd::issuerNotFound: return "issuer-not-found";
    case PathEnd::partial: return "partial";
    case PathEnd::failedSignature: return "failed-signature";
    case PathEnd::loop: return "loop";
    case PathEnd::tooLong: return "too-long";
  }
  return "issuer-not-found";
}

std::string_view pathCheckCode(PathCheck check) {
  switch (check) {
    case PathCheck::signature: return "signature";
    case PathCheck::expired: return "expired";
    case PathCheck::notYetValid: return "not-yet-valid";
    case PathCheck::issuerNotCA: return "issuer-not-ca";
    case PathCheck::issuerKeyUsage: return "issuer-key-usage";
    case PathCheck::pathLength: return "path-length";
  }
  return "signature";
}

// Three states: null is a result that is not there and must not be read as false.
void writeNullableBool(JsonWriter& json, std::string_view memberName, std::optional<bool> value) {
  json.name(memberName);
  if (value) json.boolean(*value);
  else json.null();
}

void writeVerification(JsonWriter& json, const VerificationFacts& v) {
  json.beginObject();
  json.member("certificateFile", v.certificateFile);
  json.member("issuerFile", v.issuerFile);
  json.member("sm2Id", v.sm2Id);
  json.member("defaultSm2Id", v.defaultSm2Id);
  json.name("path");
  json.beginArray();
  // Each certificate of the path is written in full, with an extension budget of its own, so the
  // output grows with the path's length.
  for (const auto& c : v.path) writeCertificateJson(json, c);
  json.endArray();
  json.name("links");
  json.beginArray();
  for (const auto& l : v.links) {
    json.beginObject();
    json.member("subject", static_cast<int64_t>(l.subject));
    json.member("issuer", static_cast<int64_t>(l.issuer));
    json.member("signatureValid", l.signatureValid);
    json.member("signatureSupported", l.signatureSupported);
    writeNullableBool(json, "validWithDefaultSm2Id", l.validWithDefaultId);
    writeNullableBool(json, "validWithEmptySm2Id", l.validWithEmptyId);
    json.member("issuerNameMatches", l.issuerNameMatches);
    json.member("issuerIsCA", l.issuerIsCA);
    json.name("issuerMaySignCertificates");
    if (l.issuerMaySignCertificates) json.boolean(*l.issuerMaySignCertificates);
    else json.null();
    json.member("issuerHasBasicConstraints", l.issuerHasBasicConstraints);
    json.name("issuerPathLength");
    if (l.issuerPathLength) json.integer(*l.issuerPathLength);
    else json.null();
    json.member("intermediatesBelow", static_cast<int64_t>(l.intermediatesBelow));
    json.name("failedChecks");
    json.beginArray();
    for (PathCheck c : l.failed) json.string(pathCheckCode(c));
    json.endArray();
    json.endObject();
  }
  json.endArray();
  json.member("end", pathEndCode(v.end));
  json.member("issuerFileCut", v.issuerFileCut);
  json.member("checkedAt", formatRfc3339(v.checkedAt));
  json.member("checkedAtGiven", v.checkedAtGiven);
  json.member("signaturesOnly", v.signaturesOnly);
  json.name("failures");
  json.beginArray();
  for (const PathFailure& failure : v.failures) {
    json.beginObject();
    json.member("check", pathCheckCode(failure.check));
    json.member("certificate", static_cast<int64_t>(failure.certificate));
    json.name("link");
    // A failure that belongs to no link gets null, which keeps it apart from link 0.
    if (failure.link) json.integer(static_cast<int64_t>(*failure.link));
    else json.null();
    json.endObject();
  }
  json.endArray();
  json.member("signaturesVerified", v.signaturesVerified);
  json.member("verified", v.verified);
  json.endObject();
}

}  // namespace

// Not reversible: a public key in hex and one as SubjectPublicKeyInfo both read "public-key". The
// scan entries use the same words, so a change here reaches both outputs.
std::string_view materialCode(MaterialKind kind) {
  switch (kind) {
    case MaterialKind::sm2Container: return "sm2-container";
    case MaterialKind::privateKeyInfo: return "pkcs8";
    case MaterialKind::encryptedPrivateKeyInfo: return "encrypted-pkcs8";
    case MaterialKind::ecPrivateKey: return "sec1";
    case MaterialKind::pkcs12: return "pkcs12";
    case MaterialKind::certificate: return "certificate";
    case MaterialKind::certificateBundle: return "certificate-bundle";
    case MaterialKind::subjectPublicKeyInfo: return "public-key";
    case MaterialKind::envelopedKey: return "enveloped-key";
    case MaterialKind::hexPrivateKey: return "private-key";
    case MaterialKind::hexPublicKey: return "public-key";
    case MaterialKind::certificationRequest: return "certificate-request";
    case MaterialKind::pkcs7Bundle: return "pkcs7-bundle";
    case MaterialKind::unknown: break;
  }
  return "unknown";
}

namespace {

void writeNullableString(JsonWriter& json, std::string_view memberName, const std::optional<std::string>& text) {
  json.name(memberName);
  if (text) json.string(*text);
  else json.null();
}

void writePrivateKeyJson(JsonWriter& json, const PrivateKeyFacts& key) {
  json.beginObject();
  json.member("curve", curveName(key.publicKey.key.curve));
  // Writes the private scalar in the clear. It is padded to the curve's coordinate width so that
  // leading zeros survive: with 32-octet coordinates a scalar of 1 is 63 zeros and a 1.
  json.member("d", lowerHex(key.d.toPadded(coordinateBytes(key.publicKey.key.curve))));
  json.endObject();
}

std::string_view keyKindCode(PrivateKeyKind kind) {
  switch (kind) {
    // SM2 shares the word "EC" with the other curves; the curve member of the key objects tells
    // them apart. A kind without a case of its own falls to the default and reads "SM9".
    case PrivateKeyKind::SM2:
    case PrivateKeyKind::EC: return "EC";
    case PrivateKeyKind::RSA: return "RSA";
    case PrivateKeyKind::Ed25519: return "Ed25519";
    case PrivateKeyKind::X25519: return "X25519";
    default: return "SM9";
  }
}

void writePkcs12(JsonWriter& json, const Pkcs12Facts& p) {
  json.beginObject();
  json.name("mac");
  if (p.mac) {
    json.beginObject();
    json.member("name", macName(*p.mac));
    json.member("oid", p.mac->oid);
    json.member("iterations", static_cast<int64_t>(p.mac->iterations));
    json.member("pbmac1", p.mac->pbmac1);
    json.endObject();
  } else {
    json.null();
  }
  std::vector<std::string> schemes;
  for (const auto& s : p.schemes) schemes.push_back(pbeSchemeName(s));
  writeStrings(json, "schemes", schemes);
  json.name("certificates");
  json.beginArray();
  for (const auto& c : p.certificates) {
    json.beginObject();
    writeNullableString(json, "friendlyName", c.friendlyName);
    writeNullableHex(json, "localKeyId", c.localKeyId);
    json.name("certificate");
    writeCertificateJson(json, c.facts);
    json.endObject();
  }
  json.endArray();
  json.name("keys");
  json.beginArray();
  for (const auto& k : p.keys) {
    json.beginObject();
    json.member("type", keyKindCode(k.kind));
    json.name("bits");
    // RSA reports the stored modulus length, and a key with elliptic-curve facts the bit length of
    // its curve's order. Other kinds give null, not 0.
    if (k.kind == PrivateKeyKind::RSA) json.integer(k.modulusBits);
    else if (k.ec) json.integer(curveOrder(k.ec->publicKey.key.curve).bitLength());
    else json.null();
    writeNullableString(json, "friendlyName", k.friendlyName);
    writeNullableHex(json, "localKeyId", k.localKeyId);
    // A key with no scheme gives an empty string here, not null as the neighbouring members do.
    json.member("scheme", k.scheme ? pbeSchemeName(*k.scheme) : std::string());
    json.name("certificate");
    if (k.certificate) json.integer(static_cast<int64_t>(*k.certificate));
    else json.null();
    json.member("certificateByKey", k.byKey);
    json.name("privateKey");
    // Scalar and public key are written only when elliptic-curve facts are there; for other keys
    // both members are null, and type and bits describe the key.
    if (k.ec) writePrivateKeyJson(json, *k.ec);
    else json.null();
    json.name("publicKey");
    if (k.ec) writePublicKeyJson(json, k.ec->publicKey);
    else json.null();
    json.endObject();
  }
  json.endArray();
  json.endObject();
}

void writeEnvelope(JsonWriter& json, const EnvelopeFacts& e) {
  json.beginObject();
  json.member("symmetricAlgorithm", e.symmetricAlgorithm);
  json.name("publicKey");
  writePublicKeyJson(json, e.publicKey);
  writeNullableString(json, "signingKeyFile", e.signingKeyFile);
  // Says only whether the envelope was opened. The key that came out is written by renderJson as a
  // top-level privateKey member, not in this object.
  json.member("opened", e.opened.has_value());
  json.endObject();
}

}  // namespace

// ---- keygen, csr; requests and bundles ----

namespace {

// unsupported is also the fallback, so a value without a case is not reported as valid.
std::string_view signatureCheckCode(SignatureCheck check) {
  switch (check) {
    case SignatureCheck::valid: return "valid";
    case SignatureCheck::invalid: return "invalid";
    case SignatureCheck::unsupported: break;
  }
  return "unsupported";
}

void writeRequest(JsonWriter& json, const RequestFacts& r) {
  const CertificationRequest& q = r.request;
  json.beginObject();
  json.member("subject", displayString(q.subject));
  writeAlgorithm(json, "signatureAlgorithm", signatureAlgorithmName(q.signatureAlgorithm, q.signatureAlgorithmOid),
                 q.signatureAlgorithmOid);
  writeAlgorithm(json, "publicKeyAlgorithm", publicKeyAlgorithmName(q.publicKeyAlgorithm, q.publicKey),
                 q.publicKeyAlgorithmOid);
  json.name("publicKey");
  writeKeyOf(json, q.publicKey, r.publicKey);
  json.name("extensions");
  json.beginArray();
  // A request gets a full budget of its own, spent across its requested extensions in order.
  Shown shown;
  for (const auto& e : q.requestedExtensions) writeExtension(json, e, shown);
  json.endArray();
  json.name("attributes");
  json.beginArray();
  for (const auto& a : q.attributes) {
    json.beginObject();
    json.member("oid", a.type);
    // Just the number of values; their octets can be read from the PEM below.
    json.member("values", static_cast<int64_t>(a.values.size()));
    json.endObject();
  }
  json.endArray();
  json.member("sm2Id", r.sm2Id);
  json.member("defaultSm2Id", r.defaultSm2Id);
  json.member("signature", signatureCheckCode(r.signature));
  writeNullableBool(json, "validWithDefaultSm2Id", r.validWithDefaultId);
  writeNullableBool(json, "validWithEmptySm2Id", r.validWithEmptyId);
  json.member("length", static_cast<int64_t>(q.der.size()));
  json.member("pem", pemEncode("CERTIFICATE REQUEST", q.der));
  json.endObject();
}

// keygen's output: what export says of its own, the scalar when the form
// writes it in the clear, and the data itself (the PEM text, or the DER or
// PFX bytes in base64).
void writeGenerated(JsonWriter& json, const ExportFacts& e, const std::optional<PrivateKeyFacts>& key) {
  json.beginObject();
  json.member("form", e.form);
  writeNullableString(json, "scheme", e.scheme);
  json.name("iterations");
  if (e.iterations) json.integer(static_cast<int64_t>(*e.iterations));
  else json.null();
  json.member("binary", e.binary);
  json.member("length", static_cast<int64_t>(e.bytes.size()));
  json.name("publicKey");
  if (e.publicKey) writePublicKeyJson(json, *e.publicKey);
  else json.null();
  json.name("privateKey");
  if (key) writePrivateKeyJson(json, *key);
  else json.null();
  // Binary output has to go through base64, as JSON strings hold text; PEM is put in as it is. The
  // value is a named string so that it can be wiped.
  std::string data = e.binary ? base64Encode(e.bytes) : std::string(e.bytes.begin(), e.bytes.end());
  json.member("data", data);
  // Has to stay after the member call, which still needs the contents. data may hold a private
  // key, so this copy is wiped once the writer has it.
  wipeString(data);
  json.endObject();
}

void writeRequestsAndBundles(JsonWriter& json, const Findings& findings) {
  if (findings.generated) {
    json.name("keygen");
    writeGenerated(json, *findings.generated, findings.generatedKey);
  }
  if (findings.request) {
    json.name("request");
    writeRequest(json, *findings.request);
  }
  if (findings.bundle) {
    json.name("bundle");
    json.beginObject();
    json.member("gmt0010", findings.bundle->gmt0010);
    json.member("crls", static_cast<int64_t>(findings.bundle->crls));
    json.member("signers", static_cast<int64_t>(findings.bundle->signers));
    json.endObject();
  }
}

}  // namespace

std::string renderJson(const Findings& findings) {
  // scan yields many small documents and not one, so it leaves before a writer is set up.
  if (findings.command == "scan") return renderScanJsonLines(findings);
  JsonWriter json;
  json.beginObject();
  json.member("command", findings.command);
  // From here to the end, a section that was not found is left out altogether. The sections found
  // before a failure stay in the document, and the error comes last.
  if (findings.file) json.member("file", *findings.file);
  if (findings.material) json.member("kind", materialCode(*findings.material));
  if (findings.sm2SignOid) json.member("keyAlgorithmOid", oids::kSm2Sign);
  if (findings.certificate) {
    json.name("certificate");
    writeCertificateJson(json, *findings.certificate);
  }
  // An empty list suppresses the two members after it as well, so a reader finds moreCertificates
  // and skippedBlocks only beside a certificates array.
  if (!findings.certificates.empty()) {
    json.name("certificates");
    json.beginArray();
    for (const auto& c : findings.certificates) writeCertificateJson(json, c);
    json.endArray();
    json.member("moreCertificates", findings.moreCertificates);
    json.member("skippedBlocks", static_cast<int64_t>(findings.skippedBlocks));
  }
  if (findings.publicKey) {
    json.name("publicKey");
    writePublicKeyJson(json, *findings.publicKey);
  }
  if (findings.privateKey) {
    json.name("privateKey");
    writePrivateKeyJson(json, *findings.privateKey);
  }
  if (findings.pkcs12) {
    json.name("pkcs12");
    writePkcs12(json, *findings.pkcs12);
  }
  if (findings.envelope) {
    json.name("envelope");
    writeEnvelope(json, *findings.envelope);
    // Uses the same member name as the plain private key above, so the findings must carry at most
    // one of the two for the name to stay unique in the document.
    if (findings.envelope->opened) {
      json.name("privateKey");
      writePrivateKeyJson(json, *findings.envelope->opened);
    }
  }
  if (findings.keyMatch) {
    const KeyMatchFacts& m = *findings.keyMatch;
    json.name("keyMatch");
    json.beginObject();
    json.member("certificateFile", m.certificateFile);
    json.name("certificatePublicKey");
    if (m.certificateKey) writePublicKeyJson(json, *m.certificateKey);
    else json.null();
    json.member("matches", m.matches);
    json.member("keys", static_cast<int64_t>(m.keys));
    // Turned from an index that starts at 0 into a position that starts at 1, so index 0 is
    // written as 1.
    json.member("keyIndex", static_cast<int64_t>(m.keyIndex + 1));
    json.endObject();
  }
  // Describes the exported data without including it, where writeGenerated adds a data member;
  // length is the number of bytes in the exported form.
  if (findings.exported) {
    const ExportFacts& e = *findings.exported;
    json.name("export");
    json.beginObject();
    json.member("form", e.form);
    writeNullableString(json, "scheme", e.scheme);
    json.name("iterations");
    if (e.iterations) json.integer(static_cast<int64_t>(*e.iterations));
    else json.null();
    json.member("binary", e.binary);
    json.member("length", static_cast<int64_t>(e.bytes.size()));
    json.member("certificates", static_cast<int64_t>(e.certificates));
    json.name("publicKey");
    if (e.publicKey) writePublicKeyJson(json, *e.publicKey);
    else json.null();
    json.member("weakPasswordProtection", e.weakPasswordProtection);
    json.endObject();
  }
  writeRequestsAndBundles(json, findings);
  if (findings.verification) {
    json.name("verification");
    writeVerification(json, *findings.verification);
  }
  writeSm2Json(json, findings);
  if (findings.error) {
    json.name("error");
    writeErrorJson(json, *findings.error);
  }
  json.endObject();
  return json.finish();
}

// ---- scan: JSON Lines ----

namespace {

std::string_view scanStatusCode(ScanStatus status) {
  switch (status) {
    case ScanStatus::opened: return "opened";
    case ScanStatus::unrecognised: return "unrecognised";
    case ScanStatus::skipped: return "skipped";
    case ScanStatus::failed: return "failed";
    case ScanStatus::overBudget: return "over-budget";
  }
  return "failed";
}

std::string_view walkSkipCode(WalkSkip skip) {
  switch (skip) {
    case WalkSkip::linkOutside: return "link-outside";
    case WalkSkip::linkInside: return "link-inside";
    case WalkSkip::linkLoop: return "link-loop";
    case WalkSkip::linkBroken: return "link-broken";
    case WalkSkip::link: return "link";
    case WalkSkip::device: return "device";
    case WalkSkip::fifo: return "fifo";
    case WalkSkip::socket: return "socket";
    case WalkSkip::tooLarge: return "too-large";
    case WalkSkip::folderLoop: return "folder-loop";
    case WalkSkip::other: break;
  }
  return "other";
}

std::string_view scanPasswordCode(ScanPassword password) {
  switch (password) {
    case ScanPassword::none: return "none";
    case ScanPassword::defaultPassword: return "default";
    case ScanPassword::absent: return "absent";
    case ScanPassword::empty: return "empty";
    case ScanPassword::given: return "given";
  }
  return "none";
}

// Three of the words mean a valid signature, so a reader has to test for valid, valid-given-id and
// valid-empty-id and not for valid alone.
std::string_view scanSignatureCode(ScanSignature signature) {
  switch (signature) {
    case ScanSignature::valid: return "valid";
    case ScanSignature::validGivenId: return "valid-given-id";
    case ScanSignature::validEmptyId: return "valid-empty-id";
    case ScanSignature::invalid: return "invalid";
    case ScanSignature::unsupported: return "unsupported";
    case ScanSignature::notChecked: return "not-checked";
  }
  return "not-checked";
}

std::string_view scanKeyTypeCode(ScanKeyType type) {
  switch (type) {
    case ScanKeyType::ec: return "EC";
    case ScanKeyType::rsa: return "RSA";
    case ScanKeyType::dsa: return "DSA";
    case ScanKeyType::ed25519: return "Ed25519";
    case ScanKeyType::other: break;
  }
  return "unknown";
}

void writeScanRef(JsonWriter& json, const ScanFacts& facts, const ScanItemRef& ref) {
  json.beginObject();
  // ref.entry indexes the full list of entries, including those that are not printed, and is not
  // checked here, so the reference must come from the same ScanFacts. The path, not the number,
  // identifies the entry to the reader: positions in the output shift when unrecognised entries
  // are skipped.
  json.member("path", facts.entries[ref.entry].path);
  json.member("index", static_cast<int64_t>(ref.item));
  json.endObject();
}

void writeScanMatches(JsonWriter& json, std::string_view memberName, const ScanFacts& facts, const ScanMatches& m) {
  json.name(memberName);
  json.beginObject();
  // The total is a field of its own, separate from the references in first, so it should be read
  // from here and not from the length of the array.
  json.member("count", static_cast<int64_t>(m.count));
  json.name("first");
  json.beginArray();
  for (const ScanItemRef& ref : m.first) writeScanRef(json, facts, ref);
  json.endArray();
  json.endObject();
}

void writeScanKey(JsonWriter& json, const ScanKey& key) {
  json.beginObject();
  json.member("type", scanKeyTypeCode(key.type));
  json.name("curve");
  if (key.curve) json.string(curveName(*key.curve));
  else json.null();
  json.name("fingerprint");
  // An empty fingerprint becomes null, so two keys without one are not taken for equal.
  if (key.fingerprint.empty()) json.null();
  else json.string(lowerHex(key.fingerprint));
  json.endObject();
}

void writeScanCertificate(JsonWriter& json, const ScanFacts& facts, const ScanCertificate& c) {
  json.beginObject();
  json.member("subject", displayString(c.subject));
  json.member("issuer", displayString(c.issuer));
  json.member("namesCut", c.namesCut);
  json.member("serialNumberHex", lowerHex(c.serialNumber));
  json.member("serialCut", c.serialCut);
  json.member("notBefore", formatRfc3339(c.notBefore));
  json.member("notAfter", formatRfc3339(c.notAfter));
  json.member("daysLeft", wholeDays(c.secondsLeft));
  json.member("expired", c.expired);
  json.member("notYetValid", c.notYetValid);
  json.member("expiring", c.expiring);
  json.member("isCA", c.isCA);
  json.member("sm3", lowerHex(c.sm3));
  json.name("publicKey");
  writeScanKey(json, c.key);
  json.name("issuerCertificate");
  if (c.issuerCertificate) writeScanRef(json, facts, *c.issuerCertificate);
  else json.null();
  json.name("signature");
  // Without an issuer certificate there is nothing to check the signature against, so the result
  // is null and not "not-checked".
  if (c.issuerCertificate) json.string(scanSignatureCode(c.signature));
  else json.null();
  json.member("selfSigned", c.selfSigned);
  writeScanMatches(json, "keys", facts, c.keys);
  json.endObject();
}

void writeScanKeyFacts(JsonWriter& json, const ScanFacts& facts, const ScanKeyFacts& k) {
  json.beginObject();
  json.name("publicKey");
  writeScanKey(json, k.key);
  writeScanMatches(json, "certificates", facts, k.certificates);
  json.endObject();
}

void writeScanEntry(JsonWriter& json, const ScanFacts& facts, const ScanEntry& e) {
  json.beginObject();
  json.member("path", e.path);
  json.member("status", scanStatusCode(e.status));
  json.name("kind");
  if (e.kind) json.string(materialCode(*e.kind));
  else json.null();
  json.member("size", static_cast<int64_t>(e.size));
  if (e.status == ScanStatus::skipped) {
    json.member("skipReason", walkSkipCode(e.skip));
    if (!e.linkTarget.empty()) json.member("linkTarget", e.linkTarget);
  }
  json.member("password", scanPasswordCode(e.password));
  json.name("passwordIndex");
  // The index has meaning for a given password alone; null keeps it from being read as index 0 in
  // the other cases.
  if (e.password == ScanPassword::given) json.integer(static_cast<int64_t>(e.passwordIndex));
  else json.null();
  json.name("certificates");
  json.beginArray();
  for (const ScanCertificate& c : e.certificates) writeScanCertificate(json, facts, c);
  json.endArray();
  json.member("moreCertificates", e.moreCertificates);
  json.name("privateKeys");
  json.beginArray();
  for (const ScanKeyFacts& k : e.keys) writeScanKeyFacts(json, facts, k);
  json.endArray();
  json.member("otherPrivateKeys", static_cast<int64_t>(e.otherKeys));
  json.name("publicKey");
  // A lone public key has the same shape as an item of privateKeys, with its matching
  // certificates, and no scalar is written for either.
  if (e.publicKey) writeScanKeyFacts(json, facts, *e.publicKey);
  else json.null();
  json.member("derivationWork", static_cast<int64_t>(e.derivationWork));
  if (e.error) {
    json.name("error");
    writeErrorJson(json, *e.error);
  }
  json.endObject();
}

void writeScanSummary(JsonWriter& json, const Findings& findings) {
  const ScanFacts& facts = *findings.scan;
  const ScanTotals& t = facts.totals;
  const auto count = [&](std::string_view name, size_t value) { json.member(name, static_cast<int64_t>(value)); };
  json.beginObject();
  writeStrings(json, "paths", facts.paths);
  json.member("recursive", facts.recursive);
  json.member("all", facts.all);
  json.member("checkedAt", formatRfc3339(facts.checkedAt));
  json.member("checkedAtGiven", facts.checkedAtGiven);
  json.member("expiringDays", facts.expiringDays);
  json.member("expiringGiven", facts.expiringGiven);
  count("passwords", facts.passwords);
  json.name("sm2Id");
  if (facts.sm2Id) json.string(*facts.sm2Id);
  else json.null();
  json.member("derivationBudget", static_cast<int64_t>(facts.derivationBudget));
  json.member("derivationGranted", static_cast<int64_t>(facts.derivationGranted));
  count("foldersNotEntered", facts.foldersNotEntered);
  count("pathsNotWalked", facts.pathsNotWalked);
  count("entries", t.entries);
  // Has to follow the same rule as the loop in renderScanJsonLines, or the number will not match
  // the entry documents: with 10 entries of which 4 are unrecognised it is 6, or 10 when all is
  // set.
  count("listed", facts.all ? t.entries : t.entries - t.unrecognised);
  count("opened", t.opened);
  count("unrecognised", t.unrecognised);
  count("skipped", t.skipped);
  count("failed", t.failed);
  count("overBudget", t.overBudget);
  count("certificates", t.certificates);
  count("expired", t.expired);
  count("expiring", t.expiring);
  count("notYetValid", t.notYetValid);
  count("certificatesWithKey", t.certificatesWithKey);
  count("certificatesWithoutKey", t.certificatesWithoutKey);
  count("issuersFound", t.issuersFound);
  count("issuersNotInScan", t.issuersNotInScan);
  count("selfSigned", t.selfSigned);
  count("signaturesInvalid", t.signaturesInvalid);
  count("signaturesUnsupported", t.signaturesUnsupported);
  count("signaturesNotChecked", t.signaturesNotChecked);
  count("signaturesEmptyId", t.signaturesEmptyId);
  count("signaturesGivenId", t.signaturesGivenId);
  count("privateKeys", t.privateKeys);
  count("keysWithCertificate", t.keysWithCertificate);
  count("keysWithoutCertificate", t.keysWithoutCertificate);
  count("otherPrivateKeys", t.otherKeys);
  count("publicKeys", t.publicKeys);
  json.member("exitStatus", findings.negative ? 1 : 0);
  json.endObject();
}

}  // namespace

std::string renderScanJsonLines(const Findings& findings) {
  std::string out;
  const auto document = [&](auto write) {
    // A new writer for each document makes every line a complete object that begins with the
    // command. Nothing is appended between documents, so the line end has to come from finish in
    // the oneLine layout.
    JsonWriter json(JsonWriter::Layout::oneLine);
    json.beginObject();
    json.member("command", findings.command);
    write(json);
    json.endObject();
    out += json.finish();
  };
  if (findings.scan) {
    const ScanFacts& facts = *findings.scan;
    for (const ScanEntry& e : facts.entries) {
      // Left out of the listing, but the summary still has a count for such entries.
      if (e.status == ScanStatus::unrecognised && !facts.all) continue;
      document([&](JsonWriter& json) {
        json.name("entry");
        writeScanEntry(json, facts, e);
      });
    }
    // The summary is written whenever there is a scan, also when no entry was listed.
    document([&](JsonWriter& json) {
      json.name("summary");
      writeScanSummary(json, findings);
    });
  }
  // Outside the scan test, so a run that failed before it had any results still gives one document
  // with the error.
  if (findings.error) {
    document([&](JsonWriter& json) {
      json.name("error");
      writeErrorJson(json, *findings.error);
    });
  }
  return out;
}
