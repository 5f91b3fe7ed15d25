/*
 * Splits an AlgorithmIdentifier into its dotted identifier and an undecoded parameters element,
 * which callers then read through a second reader or, for a named curve, as an OBJECT IDENTIFIER.
 */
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

Reader parametersReader(const std::optional<Element>& parameters, Status& status) {
  return Reader(parameters ? parameters->encoding : Bytes(), status);
}

std::optional<std::string> parametersOid(const std::optional<Element>& parameters) {
  if (!parameters || parameters->tag != kOid) return std::nullopt;
  // A local status keeps a malformed identifier out of the caller's error state; it ends here as
  // nullopt.
  Status status;
  std::string oid = parametersReader(parameters, status).oid();
  if (status.failed()) return std::nullopt;
  return oid;
}

}  // namespace der
