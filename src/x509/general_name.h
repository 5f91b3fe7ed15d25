// GeneralName (RFC 5280 4.2.1.6), every choice, read for display and for
// matching. Reading never fails: what does not fit a choice is kept as bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "der/reader.h"
#include "x509/name.h"

struct GeneralName {
  enum class Kind : uint8_t {
    otherName,                  // [0]
    rfc822Name,                 // [1]
    dNSName,                    // [2]
    x400Address,                // [3]
    directoryName,              // [4]
    ediPartyName,               // [5]
    uniformResourceIdentifier,  // [6]
    iPAddress,                  // [7]
    registeredID,               // [8]
    // Not a choice as DER writes it: another tag, the other form (primitive
    // or constructed) than the choice's, an otherName or registeredID whose
    // contents do not fit; or the rest of a list, from bytes that are not an
    // element or from the first name past kMaxDetailEntries.
    unreadable,
  };
  Kind kind = Kind::unreadable;
  // rfc822Name, dNSName, uniformResourceIdentifier: the contents octets as
  // they are (any octet, a NUL or a control character included);
  // registeredID: the OID, dotted; otherName: its type-id, dotted.
  std::string text;
  // iPAddress: the contents octets (an address of 4 or 16 octets; in name
  // constraints the address then a mask of the same length); x400Address,
  // ediPartyName: the contents octets; directoryName: the contents of the
  // [4], which are the Name's encoding when it is well formed; otherName: the
  // value element inside its [0] EXPLICIT, identifier and length included;
  // unreadable: the element as the certificate has it, or the rest of the
  // list.
  std::vector<uint8_t> bytes;
  // otherName: the value's text when it is a UTF8String, IA5String,
  // PrintableString or BMPString that der::decodeString reads.
  std::optional<std::string> valueText;
  // directoryName: the Name, when the contents are one SEQUENCE that
  // decodeName reads.
  std::optional<DistinguishedName> directoryName;
  // How many entries of its list the name stands for: 1, but the rest of a
  // list kept as one unreadable name past kMaxDetailEntries stands for the
  // elements it splits into (at least 1).
  size_t entries = 1;
};

// The most entries (names, list entries, qualifiers, purposes, notice
// numbers) the details of one certificate hold in all: past them, each list
// keeps the rest of its bytes as it keeps bytes it cannot read, so that
// memory stays near the input's size however small its entries are.
inline constexpr size_t kMaxDetailEntries = 100000;

// What is left of kMaxDetailEntries while one certificate is read.
struct DetailBudget {
  size_t left = kMaxDetailEntries;
  // Takes one entry; false when none is left.
  bool spend() {
    if (left == 0) return false;
    --left;
    return true;
  }
};

// One element of a GeneralNames list.
GeneralName readGeneralName(const der::Element& element);

// The contents of a GeneralNames (SEQUENCE OF GeneralName) in order, each
// name spent from `budget`; bytes that are not an element, or that the
// budget does not reach, end the list as one unreadable name.
std::vector<GeneralName> readGeneralNames(Bytes contents, DetailBudget& budget);

// Whether a dNSName, rfc822Name or uniformResourceIdentifier holds octets
// that are not IA5 (a UTF-8 domain name where RFC 5280 wants A-labels), as a
// certificate read with NameReading::lenient keeps them; false for the other
// kinds.
bool breaksIA5(const GeneralName& name);

// The bytes from the first element that cannot be split off to the end, as
// an unreadable name.
GeneralName unreadableGeneralName(Bytes rest);
