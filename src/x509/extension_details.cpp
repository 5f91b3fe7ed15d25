/*
 * Turns the value of one certificate extension into the typed detail that matches its OID. The
 * entry point makes a reader around the caller's budget, and the reader picks a method by OID and
 * walks the elements in grammar order. A part that does not fit stays untaken, and what is left is
 * copied into the structure's unread bytes, so a fault costs detail but is not reported as an
 * error. Lists share one helper, which gives each element its own entry and gathers what it could
 * not walk into a last one. Nested lists and repeated calls draw on the same budget, so the total
 * work stays bounded however the input nests.
 */
#include "x509/extension_details.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "der/oids.h"
#include "der/reader.h"
#include "der/strings.h"
#include "x509/der_fields.h"

namespace {

using x509::Fields;

constexpr uint8_t kVisibleString = 0x1a;

std::vector<uint8_t> copyOf(Bytes b) { return {b.begin(), b.end()}; }

std::optional<std::vector<uint8_t>> contentsOf(const der::Element& e) { return copyOf(e.content); }

// A BIT STRING under any tag.
std::optional<BitStringValue> bitsOf(const der::Element& e) {
  // The identifier is rewritten to the universal one first, so the same code reads a plain key
  // usage string and the [1] IMPLICIT reasons of a distribution point. The octets are copied
  // inside the lambda because the reader runs over a temporary buffer that is gone when readAs
  // returns.
  return x509::readAs(e, der::kBitString, [](der::Reader& r) {
    der::BitString bits = r.bitString();
    return BitStringValue{copyOf(bits.bytes), bits.unusedBits};
  });
}

std::optional<DisplayText> displayTextOf(const der::Element& e) {
  // Only BMPString is converted, and a failed conversion gives nullopt. The other three types pass
  // their octets through unexamined, so the text need not be valid in its declared type. Any other
  // tag gives nullopt, which makes the enclosing notice unreadable as a whole.
  switch (e.tag) {
    case der::kIA5String:
    case kVisibleString:
    case der::kUtf8String:
      return DisplayText{e.tag, std::string(asText(e.content))};
    case der::kBmpString:
      if (auto text = der::decodeString(e.tag, e.content)) return DisplayText{e.tag, std::move(*text)};
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// The readers of the extensions' contents, spending one budget.
class DetailReader {
 public:
  // The budget is held by reference, so it must outlive the reader, and what is spent here stays
  // spent for the caller.
  explicit DetailReader(DetailBudget& budget) : budget_(budget) {}

  ExtensionDetail decode(std::string_view id, Bytes value);

 private:
  // A list of SEQUENCE entries, each read by `read` from its contents into an
  // entry with `unread`; an element that is not a SEQUENCE, bytes that are
  // not an element and entries past the budget become one entry of nothing
  // but `unread`.
  template <class Entry>
  std::vector<Entry> entries(Bytes contents, void (DetailReader::*read)(Bytes, Entry&)) {
    std::vector<Entry> out;
    // Counting stops at the budget, so a huge list cannot force a huge allocation. The extra one
    // is for the remainder entry: with 5 elements and 2 units left, room is made for 3 entries.
    out.reserve(x509::countElements(contents, budget_.left) + 1);
    Fields fields(contents);
    // The end is tested before spending, so finishing a list costs nothing. The entry readers
    // called below may spend from the same budget, so the loop can stop sooner than the count
    // above suggests.
    while (!fields.atEnd() && budget_.spend()) {
      const der::Element e = fields.take();
      Entry entry;
      if (e.tag == der::kSequence) {
        (this->*read)(e.content, entry);
      } else {
        // A stray element is kept with its identifier and length, and the walk goes on with the
        // next one.
        entry.unread = copyOf(e.encoding);
      }
      out.push_back(std::move(entry));
    }
    if (!fields.rest().empty()) {
      Entry entry;
      entry.unread = fields.restCopy();
      // One entry stands for all that is left. With 5 elements of which 2 were taken, it holds the
      // bytes of the last 3 and entries is 3. Bytes that do not split into any element would count
      // 0, so 1 is the floor.
      entry.entries = std::max<size_t>(1, x509::countElements(fields.rest(), SIZE_MAX));
      out.push_back(std::move(entry));
    }
    return out;
  }

  // [n] IMPLICIT GeneralNames.
  std::optional<std::vector<GeneralName>> generalNames(const der::Element& e) {
    // The result always holds a value, so Fields::read takes the element whatever names are inside
    // it.
    return readGeneralNames(e.content, budget_);
  }

  BasicConstraints basicConstraints(Bytes contents);
  ExtendedKeyUsage extendedKeyUsage(Bytes contents);
  AuthorityKeyIdentifier authorityKeyIdentifier(Bytes contents);
  void distributionPoint(Bytes contents, DistributionPoint& point);
  void accessDescription(Bytes contents, AccessDescription& description);
  std::optional<NoticeReference> noticeReference(const der::Element& e);
  std::optional<UserNotice> userNotice(const der::Element& e);
  void policyQualifier(Bytes contents, PolicyQualifier& q);
  void policyInformation(Bytes contents, PolicyInformation& policy);
  void generalSubtree(Bytes contents, GeneralSubtree& subtree);
  NameConstraints nameConstraints(Bytes contents);

  DetailBudget& budget_;
};

BasicConstraints DetailReader::basicConstraints(Bytes contents) {
  BasicConstraints bc;
  Fields fields(contents);
  // An absent cA and one that does not decode both give false. In the second case the BOOLEAN is
  // not taken, so the INTEGER read below finds the wrong tag and everything lands in unread.
  bc.cA = fields.read(der::kBoolean, x509::booleanOf).value_or(false);
  bc.pathLenConstraint = fields.read(der::kInteger, x509::int64Of);
  bc.unread = fields.restCopy();
  return bc;
}

ExtendedKeyUsage DetailReader::extendedKeyUsage(Bytes contents) {
  ExtendedKeyUsage eku;
  Fields fields(contents);
  while (fields.peek(der::kOid) && budget_.spend()) {
    auto purpose = fields.read(der::kOid, x509::oidOf);
    // An OID that does not decode has already cost a unit but is not taken. Without this break the
    // loop would meet the same element again until the budget ran out.
    if (!purpose) break;
    eku.purposes.push_back(std::move(*purpose));
  }
  eku.unread = fields.restCopy();
  return eku;
}

AuthorityKeyIdentifier DetailReader::authorityKeyIdentifier(Bytes contents) {
  AuthorityKeyIdentifier aki;
  Fields fields(contents);
  // Each read passes over a field whose tag is not next, which handles the optional ones. Order
  // still matters: a [0] placed after [2] is not picked up and stays in unread.
  aki.keyIdentifier = fields.read(der::contextPrimitive(0), contentsOf);
  aki.authorityCertIssuer = fields.read(der::contextConstructed(1), [this](const der::Element& e) { return generalNames(e); });
  aki.authorityCertSerialNumber = fields.read(der::contextPrimitive(2), contentsOf);
  aki.unread = fields.restCopy();
  return aki;
}

// DistributionPoint ::= SEQUENCE { distributionPoint [0] DistributionPointName
// OPTIONAL, reasons [1] ReasonFlags OPTIONAL, cRLIssuer [2] GeneralNames
// OPTIONAL }; the name is a CHOICE, so its [0] is explicit: [0] fullName or
// [1] nameRelativeToCRLIssuer inside.
void DetailReader::distributionPoint(Bytes contents, DistributionPoint& point) {
  Fields fields(contents);
  if (fields.peek(der::contextConstructed(0))) {
    const Bytes name = fields.peek()->content;
    Fields choice(name);
    const der::Element* inner = choice.peek();
    // The CHOICE must fill its wrapper exactly. If the wrapper holds 10 bytes and the first
    // element covers 8, or the wrapper is empty, the name is refused.
    const bool single = inner != nullptr && inner->encoding.size() == name.size();
    if (single && inner->tag == der::contextConstructed(0)) {
      point.fullName = readGeneralNames(inner->content, budget_);
      fields.take();
    } else if (single && inner->tag == der::contextConstructed(1)) {
      point.nameRelativeToCRLIssuer = copyOf(inner->encoding);
      fields.take();
    } else {
      // The wrapper has not been taken yet, so unread starts at it and includes any reasons and
      // cRLIssuer after it, which are not tried.
      point.unread = fields.restCopy();
      return;
    }
  }
  point.reasons = fields.read(der::contextPrimitive(1), bitsOf);
  point.cRLIssuer = fields.read(der::contextConstructed(2), [this](const der::Element& e) { return generalNames(e); });
  point.unread = fields.restCopy();
}

// AccessDescription ::= SEQUENCE { accessMethod OBJECT IDENTIFIER,
// accessLocation GeneralName }
void DetailReader::accessDescription(Bytes contents, AccessDescription& description) {
  Fields fields(contents);
  if (auto method = fields.read(der::kOid, x509::oidOf)) {
    description.accessMethod = std::move(*method);
    // Any element is accepted as the location. When the method itself does not decode, nothing is
    // taken and the whole description becomes unread.
    if (!fields.atEnd()) description.accessLocation = readGeneralName(fields.take());
  }
  description.unread = fields.restCopy();
}

// NoticeReference ::= SEQUENCE { organization DisplayText, noticeNumbers
// SEQUENCE OF INTEGER }, read whole or not at all.
std::optional<NoticeReference> DetailReader::noticeReference(const der::Element& e) {
  Fields fields(e.content);
  NoticeReference ref;
  auto organization = fields.atEnd() ? std::nullopt : displayTextOf(*fields.peek());
  if (!organization) return std::nullopt;
  fields.take();
  ref.organization = std::move(*organization);
  auto numbers = fields.take(der::kSequence);
  // Bytes after the number list refuse the reference, since there is no unread field here to hold
  // them.
  if (!numbers || !fields.rest().empty()) return std::nullopt;
  der::Status status;
  der::Reader list(numbers->content, status);
  while (!list.atEnd()) {
    // Running out of budget drops the whole reference instead of returning a shortened list of
    // numbers. The units already spent are not given back.
    if (!budget_.spend()) return std::nullopt;
    ref.noticeNumbers.push_back(copyOf(list.integer()));
  }
  // The status is checked once after the loop, so numbers gathered before a fault are discarded
  // with it.
  if (status.failed()) return std::nullopt;
  return ref;
}

// UserNotice ::= SEQUENCE { noticeRef NoticeReference OPTIONAL, explicitText
// DisplayText OPTIONAL }, read whole or not at all.
std::optional<UserNotice> DetailReader::userNotice(const der::Element& e) {
  if (e.tag != der::kSequence) return std::nullopt;
  Fields fields(e.content);
  UserNotice notice;
  if (fields.peek(der::kSequence)) {
    notice.noticeRef = noticeReference(fields.take());
    // The reference has been taken from the fields by now, so a failure must end the notice; going
    // on would show it as if it had no reference.
    if (!notice.noticeRef) return std::nullopt;
  }
  if (!fields.atEnd()) {
    notice.explicitText = displayTextOf(fields.take());
    if (!notice.explicitText) return std::nullopt;
  }
  if (!fields.rest().empty()) return std::nullopt;
  return notice;
}

// PolicyQualifierInfo ::= SEQUENCE { policyQualifierId OBJECT IDENTIFIER,
// qualifier ANY }
void DetailReader::policyQualifier(Bytes contents, PolicyQualifier& q) {
  Fields fields(contents);
  if (auto id = fields.read(der::kOid, x509::oidOf)) {
    q.id = std::move(*id);
    if (!fields.atEnd()) {
      const der::Element qualifier = fields.take();
      // The raw element is stored before any interpretation, so a notice that cannot be read still
      // leaves its bytes here. Having been taken, it does not appear in unread as well.
      q.qualifier = copyOf(qualifier.encoding);
      if (q.id == oids::kCpsQualifier && qualifier.tag == der::kIA5String) q.cpsUri = std::string(asText(qualifier.content));
      if (q.id == oids::kUserNoticeQualifier) q.userNotice = userNotice(qualifier);
    }
  }
  q.unread = fields.restCopy();
}

// PolicyInformation ::= SEQUENCE { policyIdentifier OBJECT IDENTIFIER,
// policyQualifiers SEQUENCE OF PolicyQualifierInfo OPTIONAL }
void DetailReader::policyInformation(Bytes contents, PolicyInformation& policy) {
  Fields fields(contents);
  if (auto id = fields.read(der::kOid, x509::oidOf)) {
    policy.policyIdentifier = std::move(*id);
    // Once this SEQUENCE is taken it counts as read, and trouble inside it is recorded in the
    // qualifiers' own unread bytes. A second element of another type stays in the policy's unread.
    if (auto qualifiers = fields.take(der::kSequence)) {
      policy.qualifiers = entries<PolicyQualifier>(qualifiers->content, &DetailReader::policyQualifier);
    }
  }
  policy.unread = fields.restCopy();
}

// GeneralSubtree ::= SEQUENCE { base GeneralName, minimum [0] BaseDistance
// DEFAULT 0, maximum [1] BaseDistance OPTIONAL }
void DetailReader::generalSubtree(Bytes contents, GeneralSubtree& subtree) {
  Fields fields(contents);
  if (!fields.atEnd()) {
    subtree.base = readGeneralName(fields.take());
    // A minimum that does not fit 64 bits is left in place, which also keeps the maximum from
    // being read; both then stay in unread.
    subtree.minimum = fields.read(der::contextPrimitive(0), x509::int64Of);
    subtree.maximum = fields.read(der::contextPrimitive(1), x509::int64Of);
  }
  subtree.unread = fields.restCopy();
}

// NameConstraints ::= SEQUENCE { permittedSubtrees [0] GeneralSubtrees
// OPTIONAL, excludedSubtrees [1] GeneralSubtrees OPTIONAL }
NameConstraints DetailReader::nameConstraints(Bytes contents) {
  NameConstraints nc;
  Fields fields(contents);
  // The permitted list is walked first, so a long one can leave little or no budget for the
  // excluded list.
  if (auto permitted = fields.take(der::contextConstructed(0))) {
    nc.permittedSubtrees = entries<GeneralSubtree>(permitted->content, &DetailReader::generalSubtree);
  }
  if (auto excluded = fields.take(der::contextConstructed(1))) {
    nc.excludedSubtrees = entries<GeneralSubtree>(excluded->content, &DetailReader::generalSubtree);
  }
  nc.unread = fields.restCopy();
  return nc;
}

ExtensionDetail DetailReader::decode(std::string_view id, Bytes value) {
  Fields fields(value);
  // This points into fields, and stays good because nothing is taken from fields in this function.
  // The results own copies of their bytes.
  const der::Element* top = fields.peek();
  if (top == nullptr) return std::monostate{};
  if (id == oids::kKeyUsage) {
    std::optional<BitStringValue> bits;
    if (top->tag == der::kBitString) bits = bitsOf(*top);
    if (bits) return KeyUsage{std::move(*bits)};
    return std::monostate{};
  }
  if (id == oids::kSubjectKeyId) {
    if (top->tag == der::kOctetString) return SubjectKeyIdentifier{copyOf(top->content)};
    return std::monostate{};
  }
  // The two extensions that are not SEQUENCEs have returned above, so this one test covers the
  // rest. An OID not listed below ends as monostate whatever its tag.
  if (top->tag != der::kSequence) return std::monostate{};
  const Bytes contents = top->content;
  if (id == oids::kBasicConstraints) return basicConstraints(contents);
  if (id == oids::kExtKeyUsage) return extendedKeyUsage(contents);
  if (id == oids::kAuthorityKeyId) return authorityKeyIdentifier(contents);
  if (id == oids::kSubjectAltName || id == oids::kIssuerAltName) return AlternativeNames{readGeneralNames(contents, budget_)};
  if (id == oids::kCrlDistributionPoints) {
    return CrlDistributionPoints{entries<DistributionPoint>(contents, &DetailReader::distributionPoint)};
  }
  if (id == oids::kAuthorityInfoAccess || id == oids::kSubjectInfoAccess) {
    return InformationAccess{entries<AccessDescription>(contents, &DetailReader::accessDescription)};
  }
  if (id == oids::kCertificatePolicies) {
    return CertificatePolicies{entries<PolicyInformation>(contents, &DetailReader::policyInformation)};
  }
  if (id == oids::kNameConstraints) return nameConstraints(contents);
  return std::monostate{};
}

}  // namespace

ExtensionDetail decodeExtensionDetail(std::string_view id, Bytes value, DetailBudget& budget) {
  // The reader lives for this call only; the budget is the one state carried between calls.
  // Extensions decoded earlier can therefore leave fewer entries for later ones.
  return DetailReader(budget).decode(id, value);
}
