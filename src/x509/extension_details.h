// What a certificate's extensions say, read in detail for display and
// verification. decodeExtensions (x509/extensions.h) judges the extensions;
// this reader only takes their contents apart and never fails: a part that
// does not fit its grammar is kept as bytes.
//
// The rule for those bytes: a structure read from a SEQUENCE has `unread`,
// the bytes from its first element that could not be read in detail to its
// end (all of it when it is not a SEQUENCE at all, to the end of its list
// when the list cannot be split into elements from there on); empty when
// everything was read. Bytes after an extension value's one element are not
// examined (the extension's value keeps them). Past kMaxDetailEntries
// (x509/general_name.h) lists stop the same way.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/bytes.h"
#include "x509/general_name.h"

// A BIT STRING's contents, as a set of numbered bits: bit n is bit 7 - n % 8
// of octet n / 8, as KeyUsage and ReasonFlags number them.
struct BitStringValue {
  std::vector<uint8_t> bytes;  // the octets after the unused-bits count
  uint8_t unusedBits = 0;
  // How many bits the string has.
  size_t size() const { return bytes.empty() ? 0 : bytes.size() * 8 - unusedBits; }
  // Whether bit n is set; false past the end.
  bool test(size_t n) const { return n < size() && ((bytes[n / 8] >> (7 - n % 8)) & 1) != 0; }
  // The first bit set at n or after it; size() when there is none. Octets
  // without a bit set are passed over whole.
  size_t nextSet(size_t n) const {
    while (n < size()) {
      if (n % 8 == 0 && bytes[n / 8] == 0) {
        n += 8;
      } else if (test(n)) {
        return n;
      } else {
        ++n;
      }
    }
    return size();
  }
  // How many bits are set from n to the end.
  size_t countSet(size_t n) const {
    size_t count = 0;
    for (; n < size() && n % 8 != 0; ++n) count += test(n) ? 1 : 0;
    if (n >= size()) return count;
    for (size_t i = n / 8; i < bytes.size(); ++i) {
      // The unused bits of the last octet are zero in DER, but are not counted.
      const unsigned used = i + 1 == bytes.size() ? 0xffu << unusedBits : 0xffu;
      count += static_cast<size_t>(std::popcount(static_cast<unsigned>(bytes[i] & used & 0xffu)));
    }
    return count;
  }
};

// 2.5.29.19
struct BasicConstraints {
  bool cA = false;
  std::optional<int64_t> pathLenConstraint;
  std::vector<uint8_t> unread;
};

// 2.5.29.15: bit n named by kKeyUsageNames[n] (x509/extension_names.h).
struct KeyUsage {
  BitStringValue bits;
};

// 2.5.29.37: the purposes' OIDs, dotted, in order.
struct ExtendedKeyUsage {
  std::vector<std::string> purposes;
  std::vector<uint8_t> unread;
};

// 2.5.29.14
struct SubjectKeyIdentifier {
  std::vector<uint8_t> keyIdentifier;
};

// 2.5.29.35
struct AuthorityKeyIdentifier {
  std::optional<std::vector<uint8_t>> keyIdentifier;
  std::optional<std::vector<GeneralName>> authorityCertIssuer;
  std::optional<std::vector<uint8_t>> authorityCertSerialNumber;  // the INTEGER's contents octets, as they are
  std::vector<uint8_t> unread;
};

// 2.5.29.17 (subject) and 2.5.29.18 (issuer).
struct AlternativeNames {
  std::vector<GeneralName> names;
};

struct DistributionPoint {
  // distributionPoint: one of the two.
  std::optional<std::vector<GeneralName>> fullName;
  std::optional<std::vector<uint8_t>> nameRelativeToCRLIssuer;  // the [1] element, identifier included
  std::optional<BitStringValue> reasons;  // bit n named by kReasonFlagNames[n]
  std::optional<std::vector<GeneralName>> cRLIssuer;
  std::vector<uint8_t> unread;
  size_t entries = 1;  // as GeneralName::entries: more than 1 for the rest of its list
};

// 2.5.29.31
struct CrlDistributionPoints {
  std::vector<DistributionPoint> points;
};

struct AccessDescription {
  std::string accessMethod;                // dotted; empty when the description could not be read
  std::optional<GeneralName> accessLocation;  // absent when the description ends after its method
  std::vector<uint8_t> unread;
  size_t entries = 1;  // as GeneralName::entries: more than 1 for the rest of its list
};

// 1.3.6.1.5.5.7.1.1 (authority) and 1.3.6.1.5.5.7.1.11 (subject).
struct InformationAccess {
  std::vector<AccessDescription> descriptions;
};

// DisplayText: its string type and its text.
struct DisplayText {
  uint8_t tag = 0;  // der::kIA5String, 0x1a (VisibleString), der::kBmpString or der::kUtf8String
  // IA5String, VisibleString, UTF8String: the contents octets as they are;
  // BMPString: as UTF-8 (der::decodeString).
  std::string text;
};

struct NoticeReference {
  DisplayText organization;
  std::vector<std::vector<uint8_t>> noticeNumbers;  // each INTEGER's contents octets
};

struct UserNotice {
  std::optional<NoticeReference> noticeRef;
  std::optional<DisplayText> explicitText;
};

struct PolicyQualifier {
  std::string id;  // policyQualifierId, dotted; empty when the qualifier could not be read
  // The qualifier element as it is (identifier and length included); empty
  // when the qualifier has none.
  std::vector<uint8_t> qualifier;
  // id-qt-cps (1.3.6.1.5.5.7.2.1) whose qualifier is an IA5String: its
  // contents octets as they are.
  std::optional<std::string> cpsUri;
  // id-qt-unotice (1.3.6.1.5.5.7.2.2) whose qualifier is a UserNotice read
  // whole; otherwise only `qualifier`.
  std::optional<UserNotice> userNotice;
  std::vector<uint8_t> unread;
  size_t entries = 1;  // as GeneralName::entries: more than 1 for the rest of its list
};

struct PolicyInformation {
  std::string policyIdentifier;  // dotted; empty when the policy could not be read
  std::vector<PolicyQualifier> qualifiers;
  std::vector<uint8_t> unread;
  size_t entries = 1;  // as GeneralName::entries: more than 1 for the rest of its list
};

// 2.5.29.32
struct CertificatePolicies {
  std::vector<PolicyInformation> policies;
};

struct GeneralSubtree {
  GeneralName base;  // an iPAddress base holds an address and its mask
  std::optional<int64_t> minimum;  // as written; absent means 0
  std::optional<int64_t> maximum;
  std::vector<uint8_t> unread;
  size_t entries = 1;  // as GeneralName::entries: more than 1 for the rest of its list
};

// 2.5.29.30
struct NameConstraints {
  std::vector<GeneralSubtree> permittedSubtrees;
  std::vector<GeneralSubtree> excludedSubtrees;
  std::vector<uint8_t> unread;
};

// std::monostate: an extension not in the list above, or a value whose
// element is not the one its grammar starts with (a BIT STRING for key
// usage, an OCTET STRING for the subject key identifier, a SEQUENCE for the
// others).
using ExtensionDetail =
    std::variant<std::monostate, BasicConstraints, KeyUsage, ExtendedKeyUsage, SubjectKeyIdentifier,
                 AuthorityKeyIdentifier, AlternativeNames, CrlDistributionPoints, InformationAccess,
                 CertificatePolicies, NameConstraints>;

// One extension of a certificate, its bytes owned.
struct CertificateExtension {
  std::string id;  // extnID, dotted
  bool critical = false;
  std::vector<uint8_t> value;  // extnValue's contents
  ExtensionDetail detail;
};

// The detail of the extension `id` whose extnValue contents are `value`,
// its entries spent from `budget` (shared by a certificate's extensions).
ExtensionDetail decodeExtensionDetail(std::string_view id, Bytes value, DetailBudget& budget);
