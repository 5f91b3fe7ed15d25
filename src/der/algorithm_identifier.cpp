#include "der/algorithm_identifier.h"

namespace der {

AlgorithmIdentifier readAlgorithmIdentifierContents(Reader& contents, std::string_view oidField,
                                                    std::string_view parametersField) {
  AlgorithmIdentifier id;
  id.oid = contents.oid(oidField);
  if (!contents.atEnd()) id.parameters = contents.element(parametersField);
  return id;
}

AlgorithmIdentifier readAlgorithmIdentifier(Reader& in) {
  Reader contents = in.enter(kSequence);
  return readAlgorithmIdentifierContents(contents);
}

std::optional<std::string> parametersOid(const std::optional<Element>& parameters) {
  if (!parameters || parameters->tag != kOid) return std::nullopt;
  Status status;
  Reader r(parameters->encoding, status);
  std::string oid = r.oid();
  if (status.failed()) return std::nullopt;
  return oid;
}

}  // namespace der
