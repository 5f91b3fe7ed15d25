#include "x509/extensions.h"

#include <string_view>

#include "x509/domain_name.h"
#include "x509/mailbox.h"
#include "x509/uri_reference.h"
#include "der/reader.h"
#include "der/encoding.h"
#include "text/quote.h"

namespace {

// GeneralName choices, all IMPLICIT and primitive.
constexpr uint8_t kRfc822Name = der::contextPrimitive(1);
constexpr uint8_t kDnsName = der::contextPrimitive(2);
constexpr uint8_t kUri = der::contextPrimitive(6);
constexpr uint8_t kIpAddress = der::contextPrimitive(7);

std::string_view asText(der::Bytes b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

bool isIA5(der::Bytes b) {
  for (uint8_t c : b) {
    if (c >= 127) return false;
  }
  return true;
}

std::string_view withoutLeadingDot(std::string_view s) {
  if (s.starts_with('.')) s.remove_prefix(1);
  return s;
}

// The text of an IP address: an IPv4 dotted quad, or IPv6 in any RFC 4291
// text form. A URI constraint holds a host name, not a URI, so a bracketed
// address or one with a port is not an address text.
bool isIpAddressText(std::string_view s) { return parseIPv4(s) || parseIPv6(s); }

Result<void> basicConstraints(const Extension& e, ExtensionFacts& facts) {
  auto invalid = [] { return fail("x509: invalid basic constraints"); };
  der::Reader outer(e.value);
  auto seq = outer.read(der::kSequence);
  if (!seq) return invalid();
  bool ca = false;
  if (seq->peek(der::kBoolean)) {
    auto b = seq->readBoolean();
    if (!b) return invalid();
    ca = *b;
  }
  if (seq->peek(der::kInteger)) {
    if (!seq->readInt64()) return invalid();  // pathLenConstraint
  }
  facts.isCA = ca;
  return {};
}

Result<void> subjectAltName(const Extension& e, ExtensionFacts& facts) {
  der::Reader outer(e.value);
  auto seq = outer.read(der::kSequence);
  if (!seq) return fail("x509: invalid subject alternative names");
  while (!seq->empty()) {
    auto name = seq->readElement();
    if (!name) return fail("x509: invalid subject alternative name");
    std::string_view text = asText(name->content);
    switch (name->tag) {
      case kRfc822Name:
        if (!isIA5(name->content)) return fail("x509: SAN rfc822Name is malformed");
        break;
      case kDnsName:
        if (!isIA5(name->content)) return fail("x509: SAN dNSName is malformed");
        facts.dnsNames.emplace_back(text);
        break;
      case kUri: {
        if (!isIA5(name->content)) return fail("x509: SAN uniformResourceIdentifier is malformed");
        auto uri = parseUriReference(text);
        if (!uri) return fail("x509: cannot parse URI " + quote(text) + ": " + uri.error().message);
        if (!uri->host.empty() && !isDomainName(uri->host)) {
          return fail("x509: cannot parse URI " + quote(text) + ": invalid domain");
        }
        break;
      }
      case kIpAddress:
        if (name->content.size() != 4 && name->content.size() != 16) {
          return fail("x509: cannot parse IP address of length " + std::to_string(name->content.size()));
        }
        facts.ipAddresses.emplace_back(name->content.begin(), name->content.end());
        break;
      default:
        break;
    }
  }
  return {};
}

Result<void> subjectKeyId(const Extension& e, ExtensionFacts&) {
  if (e.critical) return fail("x509: subject key identifier incorrectly marked critical");
  der::Reader r(e.value);
  if (!r.readOctetString()) return fail("x509: invalid subject key identifier");
  return {};
}

Result<void> keyUsage(const Extension& e, ExtensionFacts&) {
  der::Reader r(e.value);
  if (!r.readBitString()) return fail("x509: invalid key usage");
  return {};
}

Result<void> extKeyUsage(const Extension& e, ExtensionFacts&) {
  auto invalid = [] { return fail("x509: invalid extended key usages"); };
  der::Reader outer(e.value);
  auto seq = outer.read(der::kSequence);
  if (!seq) return invalid();
  while (!seq->empty()) {
    if (!seq->readOid()) return invalid();
  }
  return {};
}

Result<void> certificatePolicies(const Extension& e, ExtensionFacts&) {
  auto invalid = [] { return fail("x509: invalid certificate policies"); };
  der::Reader outer(e.value);
  auto seq = outer.read(der::kSequence);
  if (!seq) return invalid();
  while (!seq->empty()) {
    auto policy = seq->read(der::kSequence);
    if (!policy || !policy->readOid()) return invalid();
  }
  return {};
}

Result<void> crlDistributionPoints(const Extension& e, ExtensionFacts&) {
  der::Reader outer(e.value);
  auto seq = outer.read(der::kSequence);
  if (!seq) return fail("x509: invalid CRL distribution points");
  auto invalid = [] { return fail("x509: invalid CRL distribution point"); };
  while (!seq->empty()) {
    auto point = seq->read(der::kSequence);
    if (!point) return invalid();
    auto name = point->readOptional(der::contextConstructed(0));  // distributionPoint
    if (!name) return invalid();
    if (!*name) continue;
    der::Reader nameReader((*name)->content);
    auto fullName = nameReader.read(der::contextConstructed(0));
    if (!fullName) return invalid();
    while (fullName->peek(kUri)) {
      if (!fullName->readElement(kUri)) return invalid();
    }
  }
  return {};
}

Result<void> authorityKeyId(const Extension& e, ExtensionFacts&) {
  if (e.critical) return fail("x509: authority key identifier incorrectly marked critical");
  der::Reader outer(e.value);
  auto seq = outer.read(der::kSequence);
  if (!seq || !seq->readOptional(der::contextPrimitive(0))) return fail("x509: invalid authority key identifier");
  return {};
}

Result<void> authorityInfoAccess(const Extension& e, ExtensionFacts&) {
  if (e.critical) return fail("x509: authority info access incorrectly marked critical");
  auto invalid = [] { return fail("x509: invalid authority info access"); };
  der::Reader outer(e.value);
  auto seq = outer.read(der::kSequence);
  if (!seq) return invalid();
  while (!seq->empty()) {
    auto access = seq->read(der::kSequence);
    if (!access || !access->readOid()) return invalid();
    if (access->peek(kUri) && !access->readElement(kUri)) return invalid();
  }
  return {};
}

// One GeneralName of a permitted or excluded subtree.
Result<void> checkConstraint(const der::Element& name) {
  std::string_view text = asText(name.content);
  if (name.tag == kDnsName || name.tag == kRfc822Name || name.tag == kUri) {
    if (!isIA5(name.content)) {
      return fail("x509: invalid constraint value: x509: " + quote(text) + " cannot be encoded as an IA5String");
    }
  }
  switch (name.tag) {
    case kDnsName:
      if (!isDomainName(withoutLeadingDot(text))) return fail("x509: failed to parse dnsName constraint " + quote(text));
      break;
    case kRfc822Name: {
      bool ok = text.find('@') != std::string_view::npos ? parseMailbox(text).has_value()
                                                         : isDomainName(withoutLeadingDot(text));
      if (!ok) return fail("x509: failed to parse rfc822Name constraint " + quote(text));
      break;
    }
    case kUri:
      if (isIpAddressText(text)) return fail("x509: failed to parse URI constraint " + quote(text) + ": cannot be IP address");
      if (!isDomainName(withoutLeadingDot(text))) return fail("x509: failed to parse URI constraint " + quote(text));
      break;
    case kIpAddress: {
      size_t n = name.content.size();
      if (n != 8 && n != 32) return fail("x509: IP constraint contained value of length " + std::to_string(n));
      auto mask = name.content.subspan(n / 2);
      bool zeros = false;  // a zero bit has been seen
      for (uint8_t byte : mask) {
        for (int bit = 7; bit >= 0; --bit) {
          bool one = (byte >> bit) & 1;
          if (one && zeros) return fail("x509: IP constraint contained invalid mask " + hexEncode(mask, false));
          zeros = zeros || !one;
        }
      }
      break;
    }
    default:
      break;
  }
  return {};
}

Result<void> nameConstraints(const Extension& e, ExtensionFacts&) {
  auto invalid = [] { return fail("x509: invalid NameConstraints extension"); };
  der::Reader outer(e.value);
  auto top = outer.read(der::kSequence);
  if (!top || !outer.empty()) return invalid();
  auto permitted = top->readOptional(der::contextConstructed(0));
  if (!permitted) return invalid();
  auto excluded = top->readOptional(der::contextConstructed(1));
  if (!excluded || !top->empty()) return invalid();
  auto hasEntries = [](const std::optional<der::Element>& list) { return list && !list->content.empty(); };
  if (!hasEntries(*permitted) && !hasEntries(*excluded)) return fail("x509: empty name constraints extension");
  for (const auto* list : {&*permitted, &*excluded}) {
    if (!*list) continue;
    der::Reader subtrees((*list)->content);
    while (!subtrees.empty()) {
      auto subtree = subtrees.read(der::kSequence);
      if (!subtree) return invalid();
      auto base = subtree->readElement();
      if (!base) return invalid();
      if (auto ok = checkConstraint(*base); !ok) return ok;
    }
  }
  return {};
}

struct Handler {
  std::string_view oid;
  Result<void> (*decode)(const Extension&, ExtensionFacts&);
};

constexpr Handler kHandlers[] = {
    {"2.5.29.19", basicConstraints},
    {"2.5.29.17", subjectAltName},
    {"2.5.29.14", subjectKeyId},
    {"2.5.29.15", keyUsage},
    {"2.5.29.37", extKeyUsage},
    {"2.5.29.32", certificatePolicies},
    {"2.5.29.31", crlDistributionPoints},
    {"2.5.29.35", authorityKeyId},
    {"1.3.6.1.5.5.7.1.1", authorityInfoAccess},
    {"2.5.29.30", nameConstraints},
};

}  // namespace

Result<ExtensionFacts> decodeExtensions(std::span<const Extension> entries) {
  ExtensionFacts facts;
  for (const auto& e : entries) {
    for (const auto& h : kHandlers) {
      if (h.oid != e.id) continue;
      if (auto ok = h.decode(e, facts); !ok) return std::unexpected(ok.error());
      break;
    }
  }
  return facts;
}
