/*
 * Reads extensions in two passes. readExtensionList splits the DER list into entries, and
 * decodeExtensions then looks each entry's OID up in kDecoders and runs the handler found there on
 * the value. Handlers return nothing: they report faults through the Status behind their reader,
 * which decodeExtensions tests after each call. The basic constraints and subject alternative name
 * handlers fill ExtensionFacts, while the others read their value just to validate it. An entry
 * whose OID has no row in the table is passed over and leaves the facts unchanged.
 */
#include "x509/extensions.h"

#include <set>
#include <string_view>

#include "der/oids.h"
#include "der/reader.h"
#include "der/strings.h"
#include "text/hex.h"
#include "text/ip_address.h"
#include "text/quote.h"
#include "x509/domain_name.h"
#include "x509/mailbox.h"
#include "x509/uri_reference.h"

namespace {

// GeneralName tags (IMPLICIT, primitive).
constexpr uint8_t kRfc822Name = der::contextPrimitive(1);
constexpr uint8_t kDnsName = der::contextPrimitive(2);
constexpr uint8_t kUri = der::contextPrimitive(6);
constexpr uint8_t kIpAddress = der::contextPrimitive(7);

// Takes off one dot at most: ".example.com" becomes "example.com", but "..example.com" still
// starts with a dot when isDomainName sees it.
std::string_view withoutLeadingDot(std::string_view s) {
  if (s.starts_with('.')) s.remove_prefix(1);
  return s;
}

// The text of an IP address: an IPv4 dotted quad, or IPv6 in any RFC 4291
// text form. A URI constraint holds a host name, not a URI, so a bracketed
// address or one with a port is not an address text.
bool isIpAddressText(std::string_view s) { return parseIPv4(s) || parseIPv6(s); }

// Each handler reads one extension's value. A fault it records without words
// of its own shows as the handler's "invalid" message (the table below).
using Handler = void (*)(const Extension&, der::Reader& value, ExtensionFacts& facts, NameReading reading);

void basicConstraints(const Extension&, der::Reader& value, ExtensionFacts& facts, NameReading) {
  der::Reader seq = value.enter(der::kSequence);
  // cA is DEFAULT FALSE, so an empty SEQUENCE is accepted and means "not a CA"; the peek keeps an
  // absent field from being read as a fault.
  const bool ca = seq.peek(der::kBoolean) && seq.boolean();
  // Read for its faults alone; the number is not kept.
  if (seq.peek(der::kInteger)) seq.int64();  // pathLenConstraint
  facts.isCA = ca;
}

// One GeneralName of the subject alternative name.
void subjectAltNameEntry(const der::Element& name, der::Status& status, ExtensionFacts& facts, NameReading reading) {
  const std::string_view text = asText(name.content);
  const bool strict = reading == NameReading::strict;
  switch (name.tag) {
    case kRfc822Name:
      // An rfc822Name is checked for its character set and no more: it is neither parsed as a
      // mailbox nor added to the facts.
      if (strict && !der::isIA5(name.content)) status.refuse("x509: SAN rfc822Name is malformed");
      break;
    case kDnsName:
      if (!der::isIA5(name.content)) {
        // Under the lenient reading nothing is recorded, but the break still keeps the name out of
        // dnsNames, which holds IA5 names only.
        if (strict) status.refuse("x509: SAN dNSName is malformed");
        break;
      }
      facts.dnsNames.emplace_back(text);
      break;
    case kUri: {
      // Unlike the two kinds above, a URI that is not IA5 is refused under both readings.
      if (!der::isIA5(name.content)) return status.refuse("x509: SAN uniformResourceIdentifier is malformed");
      auto uri = parseUriReference(text);
      if (!uri) return status.refuse("x509: cannot parse URI " + quote(text) + ": " + uri.error().message);
      // A URI with an empty host is accepted; a host that is present must be a domain name.
      if (!uri->host.empty() && !isDomainName(uri->host)) {
        status.refuse("x509: cannot parse URI " + quote(text) + ": invalid domain");
      }
      break;
    }
    case kIpAddress:
      if (name.content.size() != 4 && name.content.size() != 16) {
        status.refuse("x509: cannot parse IP address of length " + std::to_string(name.content.size()));
      }
      // Also reached after the length refusal above. The wrong-sized entry never gets out, because
      // decodeExtensions returns the failure instead of the facts, so ipAddresses keeps to 4 or 16
      // bytes each.
      facts.ipAddresses.emplace_back(name.content.begin(), name.content.end());
      break;
    default:
      break;
  }
}

void subjectAltName(const Extension&, der::Reader& value, ExtensionFacts& facts, NameReading reading) {
  der::Reader seq = value.enter(der::kSequence);
  while (!seq.atEnd()) {
    der::Element name = seq.element("x509: invalid subject alternative name");
    // The element is looked at only if it was read without a fault; otherwise its tag and content
    // mean nothing.
    if (seq.ok()) subjectAltNameEntry(name, seq.status(), facts, reading);
  }
}

void subjectKeyId(const Extension& e, der::Reader& value, ExtensionFacts&, NameReading) {
  // RFC 5280 requires this extension to be non-critical; the same holds for the authority key
  // identifier and authority information access below.
  if (e.critical) value.status().refuse("x509: subject key identifier incorrectly marked critical");
  value.octetString();
}

void keyUsage(const Extension&, der::Reader& value, ExtensionFacts&, NameReading) { value.bitString(); }

void extKeyUsage(const Extension&, der::Reader& value, ExtensionFacts&, NameReading) {
  der::Reader seq = value.enter(der::kSequence);
  while (!seq.atEnd()) seq.oid();
}

void certificatePolicies(const Extension&, der::Reader& value, ExtensionFacts&, NameReading) {
  der::Reader seq = value.enter(der::kSequence);
  while (!seq.atEnd()) seq.enter(der::kSequence).oid();
}

void crlDistributionPoints(const Extension&, der::Reader& value, ExtensionFacts&, NameReading) {
  constexpr std::string_view kInvalidPoint = "x509: invalid CRL distribution point";
  der::Reader seq = value.enter(der::kSequence);
  while (!seq.atEnd()) {
    der::Reader point = seq.enter(der::kSequence, kInvalidPoint);
    auto name = point.optional(der::contextConstructed(0), kInvalidPoint);  // distributionPoint
    // distributionPoint is optional, so a point that has only reasons or a cRLIssuer is skipped,
    // not refused.
    if (!name) continue;
    // The outer [0] wraps a CHOICE, so a second [0], fullName, is expected inside it. The other
    // choice, nameRelativeToCRLIssuer, has tag [1] and is refused here. Names are then read while
    // they are URIs; the first of another kind ends the reading without a fault.
    der::Reader fullName = point.over(name->content).enter(der::contextConstructed(0), kInvalidPoint);
    while (fullName.peek(kUri)) fullName.element(kUri, kInvalidPoint);
  }
}

void authorityKeyId(const Extension& e, der::Reader& value, ExtensionFacts&, NameReading) {
  if (e.critical) value.status().refuse("x509: authority key identifier incorrectly marked critical");
  // Only keyIdentifier [0] is read; the issuer and serial number that may follow are not examined.
  value.enter(der::kSequence).optional(der::contextPrimitive(0));
}

void authorityInfoAccess(const Extension& e, der::Reader& value, ExtensionFacts&, NameReading) {
  if (e.critical) value.status().refuse("x509: authority info access incorrectly marked critical");
  der::Reader seq = value.enter(der::kSequence);
  while (!seq.atEnd()) {
    der::Reader access = seq.enter(der::kSequence);
    access.oid();
    // accessLocation may be any GeneralName. Only a URI is read here; another kind is left where
    // it is and is no fault.
    access.optional(kUri);
  }
}

// The IP range of a constraint: an address and a mask of leading one bits.
void checkIpConstraint(Bytes range, der::Status& status) {
  const size_t n = range.size();
  // Address and mask have equal length, so 8 bytes are IPv4 (4 + 4) and 32 are IPv6 (16 + 16).
  if (n != 8 && n != 32) return status.refuse("x509: IP constraint contained value of length " + std::to_string(n));
  const Bytes mask = range.subspan(n / 2);
  bool zeros = false;  // a zero bit has been seen
  for (uint8_t byte : mask) {
    // Bits are taken from the highest down, and zeros carries over from byte to byte. Mask ff ff
    // 00 00 passes; in ff 00 ff 00 the second byte sets zeros and the first bit of the third is
    // refused. A mask of all zero bits passes.
    for (int bit = 7; bit >= 0; --bit) {
      const bool one = (byte >> bit) & 1;
      if (one && zeros) return status.refuse("x509: IP constraint contained invalid mask " + hexEncode(mask, false));
      zeros = zeros || !one;
    }
  }
}

// One GeneralName of a permitted or excluded subtree.
void checkConstraint(const der::Element& name, der::Status& status) {
  const std::string_view text = asText(name.content);
  // Done before the switch so that the text cases below see ASCII only; an iPAddress is binary and
  // must not be held to this.
  if ((name.tag == kDnsName || name.tag == kRfc822Name || name.tag == kUri) && !der::isIA5(name.content)) {
    return status.refuse("x509: invalid constraint value: x509: " + quote(text) + " cannot be encoded as an IA5String");
  }
  switch (name.tag) {
    case kDnsName:
      if (!isDomainName(withoutLeadingDot(text))) status.refuse("x509: failed to parse dnsName constraint " + quote(text));
      break;
    case kRfc822Name: {
      // With an "@" the constraint names one mailbox; without it, a host ("example.com") or, with
      // a leading dot, a domain (".example.com").
      const bool ok = text.find('@') != std::string_view::npos ? parseMailbox(text).has_value()
                                                               : isDomainName(withoutLeadingDot(text));
      if (!ok) status.refuse("x509: failed to parse rfc822Name constraint " + quote(text));
      break;
    }
    case kUri:
      // Tested before the domain name rule so that an address is refused with the message that
      // says why.
      if (isIpAddressText(text)) return status.refuse("x509: failed to parse URI constraint " + quote(text) + ": cannot be IP address");
      if (!isDomainName(withoutLeadingDot(text))) status.refuse("x509: failed to parse URI constraint " + quote(text));
      break;
    case kIpAddress:
      checkIpConstraint(name.content, status);
      break;
    default:
      break;
  }
}

void nameConstraints(const Extension&, der::Reader& value, ExtensionFacts&, NameReading) {
  der::Reader top = value.enter(der::kSequence);
  // This handler, unlike the others, also refuses bytes after its SEQUENCE and, below, after the
  // two lists.
  value.expectEnd();
  const auto permitted = top.optional(der::contextConstructed(0));
  const auto excluded = top.optional(der::contextConstructed(1));
  top.expectEnd();
  // A list that is present but empty counts as absent, so the extension needs at least one subtree
  // in either list.
  auto hasEntries = [](const std::optional<der::Element>& list) { return list && !list->content.empty(); };
  if (!hasEntries(permitted) && !hasEntries(excluded)) top.status().refuse("x509: empty name constraints extension");
  for (const auto* list : {&permitted, &excluded}) {
    if (!*list) continue;
    der::Reader subtrees = top.over((*list)->content);
    while (!subtrees.atEnd()) {
      // Only the base of each GeneralSubtree is read; minimum and maximum are not examined.
      der::Element base = subtrees.enter(der::kSequence).element();
      if (subtrees.ok()) checkConstraint(base, subtrees.status());
    }
  }
}

struct Decoder {
  std::string_view oid;
  std::string_view invalid;  // the words of a fault the handler does not name
  Handler decode;
};

// The search stops at the first row whose OID matches, so each OID should have one row. The OIDs
// are compared as dotted text with Extension::id.
constexpr Decoder kDecoders[] = {
    {oids::kBasicConstraints, "x509: invalid basic constraints", basicConstraints},
    {oids::kSubjectAltName, "x509: invalid subject alternative names", subjectAltName},
    {oids::kSubjectKeyId, "x509: invalid subject key identifier", subjectKeyId},
    {oids::kKeyUsage, "x509: invalid key usage", keyUsage},
    {oids::kExtKeyUsage, "x509: invalid extended key usages", extKeyUsage},
    {oids::kCertificatePolicies, "x509: invalid certificate policies", certificatePolicies},
    {oids::kCrlDistributionPoints, "x509: invalid CRL distribution points", crlDistributionPoints},
    {oids::kAuthorityKeyId, "x509: invalid authority key identifier", authorityKeyId},
    {oids::kAuthorityInfoAccess, "x509: invalid authority info access", authorityInfoAccess},
    {oids::kNameConstraints, "x509: invalid NameConstraints extension", nameConstraints},
};

}  // namespace

// Each value is read as far as its handler's fields go; bytes after them are
// not examined (certificates that carry such bytes still decode).
Result<ExtensionFacts> decodeExtensions(std::span<const Extension> entries, NameReading reading) {
  // Shared by all entries: a second subjectAltName would add to the same lists. readExtensionList
  // refuses repeated OIDs, but this function does not check for them itself.
  ExtensionFacts facts;
  for (const auto& e : entries) {
    for (const auto& d : kDecoders) {
      if (d.oid != e.id) continue;
      // A new Status for each entry, started with the row's words, so that a fault without a
      // message of its own names the right extension.
      der::Status status{std::string(d.invalid)};
      der::Reader value(e.value, status);
      d.decode(e, value, facts, reading);
      if (status.failed()) return fail(status.message());
      break;
    }
  }
  return facts;
}

// Faults are not visible in the returned vector, which may hold a partly read entry. They are
// recorded in the Status of `list`, so the caller must test that before using the entries.
std::vector<Extension> readExtensionList(der::Reader& list, AfterExtensionValue after) {
  std::vector<Extension> entries;
  std::set<std::string, std::less<>> seen;
  while (!list.atEnd()) {
    der::Reader entry = list.enter(der::kSequence, "x509: malformed extension");
    Extension e;
    e.id = entry.oid("x509: malformed extension OID field");
    // An absent field leaves the default, false, as the DEFAULT in the ASN.1 requires.
    if (entry.peek(der::kBoolean)) e.critical = entry.boolean("x509: malformed extension critical field");
    e.value = entry.octetString("x509: malformed extension value field");
    if (after == AfterExtensionValue::refused) entry.expectEnd("x509: malformed extension");
    // The ok() test comes first so that the id of an entry that failed to read is neither
    // remembered nor reported as a duplicate.
    if (list.ok() && !seen.insert(e.id).second) {
      list.status().refuse("x509: certificate contains duplicate extension with OID " + quote(e.id));
    }
    entries.push_back(std::move(e));
  }
  return entries;
}
