/*
 * Flattens the contents of an X.509 Name into type and value pairs. decodeName walks the SETs and
 * readAttribute takes one attribute SEQUENCE apart at a time. One status gathers the faults of the
 * whole walk and decides at the end between the list and an error.
 */
#include "x509/name.h"

#include "der/strings.h"

namespace {

constexpr std::string_view kInvalid = "x509: invalid RDNSequence";
constexpr std::string_view kInvalidAttribute = "x509: invalid RDNSequence: invalid attribute";
constexpr std::string_view kInvalidType = "x509: invalid RDNSequence: invalid attribute type";
constexpr std::string_view kInvalidValue = "x509: invalid RDNSequence: invalid attribute value";

// AttributeTypeAndValue { type OBJECT IDENTIFIER, value ANY }; the value is
// one of the string types.
AttributeTypeAndValue readAttribute(der::Reader& set) {
  der::Reader attribute = set.enter(der::kSequence, kInvalidAttribute);
  std::string type = attribute.oid(kInvalidType);
  der::Element value = attribute.element(kInvalidValue);
  // The value's tag and content mean something only once the reads have succeeded. The empty pair
  // is just a filler, as the fault is in the status.
  if (!attribute.ok()) return {};
  auto text = der::decodeString(value.tag, value.content);
  if (!text) {
    attribute.status().refuse(std::string(kInvalidValue) + ": " + text.error().message);
    return {};
  }
  return {std::move(type), std::move(*text)};
}

}  // namespace

Result<DistinguishedName> decodeName(Bytes content) {
  der::Status status;
  der::Reader rdns(content, status);
  DistinguishedName name;
  while (!rdns.atEnd()) {
    der::Reader set = rdns.enter(der::kSet, kInvalid);
    while (!set.atEnd()) name.push_back(readAttribute(set));
  }
  return status.result(std::move(name));
}
