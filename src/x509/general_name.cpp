/*
 * Copies GeneralName elements out of certificate bytes into structs that own their data. There is
 * no error path: readGeneralNames splits a list, readGeneralName picks the kind from each
 * element's tag through kindOf, and what does not fit ends as an unreadable name holding the
 * original bytes. The DetailBudget belongs to the caller, so entries spent on one list are gone
 * for the next one read with it.
 */
#include "x509/general_name.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "der/strings.h"
#include "x509/der_fields.h"

namespace {

using Kind = GeneralName::Kind;

std::vector<uint8_t> copyOf(Bytes b) { return {b.begin(), b.end()}; }

// The choice a tag names, with the form DER gives it: the strings, the
// address and the OID are primitive; otherName, x400Address and ediPartyName
// (IMPLICIT SEQUENCEs) and directoryName (EXPLICIT, a Name being a CHOICE)
// are constructed.
Kind kindOf(uint8_t tag) {
  // Both arrays are indexed by tag number and must keep the same order and length.
  constexpr Kind kByNumber[] = {Kind::otherName,    Kind::rfc822Name,   Kind::dNSName,
                                Kind::x400Address,  Kind::directoryName, Kind::ediPartyName,
                                Kind::uniformResourceIdentifier, Kind::iPAddress, Kind::registeredID};
  constexpr bool kConstructed[] = {true, false, false, true, true, true, false, false, false};
  const unsigned number = tag & 0x1f;
  // The range test must come before the arrays are indexed. Tag 0x82 gives number 2,
  // context-specific and primitive, hence dNSName; 0xa2 has the same number but is constructed, so
  // the last line makes it unreadable.
  if ((tag & 0xc0) != der::kContextSpecific || number >= std::size(kByNumber)) return Kind::unreadable;
  const bool constructed = (tag & der::kConstructed) != 0;
  return constructed == kConstructed[number] ? kByNumber[number] : Kind::unreadable;
}

bool isDisplayableValueTag(uint8_t tag) {
  return tag == der::kUtf8String || tag == der::kIA5String || tag == der::kPrintableString || tag == der::kBmpString;
}

// OtherName ::= SEQUENCE { type-id OBJECT IDENTIFIER, value [0] EXPLICIT ANY }
bool readOtherName(Bytes contents, GeneralName& name) {
  x509::Fields fields(contents);
  auto typeId = fields.read(der::kOid, x509::oidOf);
  auto wrapper = fields.take(der::contextConstructed(0));
  // Both fields are required and nothing may follow them. `name` is not written until every such
  // check has passed.
  if (!typeId || !wrapper || !fields.rest().empty()) return false;
  x509::Fields inner(wrapper->content);
  // An empty [0] holds no value, and there would be no element to take.
  if (inner.atEnd()) return false;
  const der::Element value = inner.take();
  if (!inner.rest().empty()) return false;
  name.text = std::move(*typeId);
  name.bytes = copyOf(value.encoding);
  if (isDisplayableValueTag(value.tag)) {
    // A string that does not decode only leaves valueText unset; the otherName still counts as
    // read, with its value in bytes.
    if (auto text = der::decodeString(value.tag, value.content)) name.valueText = std::move(*text);
  }
  return true;
}

void readDirectoryName(Bytes contents, GeneralName& name) {
  // Stored before any parsing, so the bytes remain when the Name cannot be read. The kind then
  // stays directoryName with no Name set, where a faulty otherName becomes unreadable.
  name.bytes = copyOf(contents);
  x509::Fields fields(contents);
  auto rdns = fields.take(der::kSequence);
  if (!rdns || !fields.rest().empty()) return;
  if (auto decoded = decodeName(rdns->content)) name.directoryName = std::move(*decoded);
}

}  // namespace

bool breaksIA5(const GeneralName& name) {
  switch (name.kind) {
    case Kind::rfc822Name:
    case Kind::dNSName:
    // text holds the raw octets for these kinds. otherName and registeredID use it too, but for a
    // dotted OID, so they are not tested.
    case Kind::uniformResourceIdentifier: return !der::isIA5(asBytes(name.text));
    default: return false;
  }
}

GeneralName unreadableGeneralName(Bytes rest) {
  // kind keeps its default, unreadable, and entries its default, 1.
  GeneralName name;
  name.bytes = copyOf(rest);
  return name;
}

GeneralName readGeneralName(const der::Element& element) {
  GeneralName name;
  name.kind = kindOf(element.tag);
  switch (name.kind) {
    case Kind::rfc822Name:
    case Kind::dNSName:
    case Kind::uniformResourceIdentifier:
      name.text = std::string(asText(element.content));
      break;
    case Kind::iPAddress:
    case Kind::x400Address:
    case Kind::ediPartyName:
      name.bytes = copyOf(element.content);
      break;
    case Kind::directoryName:
      readDirectoryName(element.content, name);
      break;
    case Kind::otherName:
      // Returns a new value because `name` already has its kind set to otherName. The whole
      // encoding is kept, tag and length included.
      if (!readOtherName(element.content, name)) return unreadableGeneralName(element.encoding);
      break;
    case Kind::registeredID:
      if (auto oid = x509::oidOf(element)) {
        name.text = std::move(*oid);
      } else {
        return unreadableGeneralName(element.encoding);
      }
      break;
    case Kind::unreadable:
      return unreadableGeneralName(element.encoding);
  }
  return name;
}

std::vector<GeneralName> readGeneralNames(Bytes contents, DetailBudget& budget) {
  std::vector<GeneralName> names;
  // The extra place is for the unreadable name that may be added after the loop.
  names.reserve(x509::countElements(contents, budget.left) + 1);
  // atEnd is tested before spend, so reaching the end of a list costs no entry.
  x509::Fields fields(contents);
  while (!fields.atEnd() && budget.spend()) names.push_back(readGeneralName(fields.take()));
  // Bytes remain either because they do not form an element or because the budget ran out. With 2
  // entries left and 5 names, two are read and the other three become one unreadable name whose
  // entries is 3. Bytes that split into no element still count as 1.
  if (!fields.rest().empty()) {
    names.push_back(unreadableGeneralName(fields.rest()));
    names.back().entries = std::max<size_t>(1, x509::countElements(fields.rest(), SIZE_MAX));
  }
  return names;
}
