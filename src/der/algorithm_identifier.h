// AlgorithmIdentifier (RFC 5280 4.1.1.2): the one reader for certificates,
// PKCS#8 and password-based encryption alike.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "der/reader.h"

namespace der {

struct AlgorithmIdentifier {
  std::string oid;                      // dotted decimal
  std::optional<Element> parameters;    // present whatever its type
};

// The contents of an AlgorithmIdentifier: an OBJECT IDENTIFIER, then, when
// anything remains, the parameters as one element of any tag; what follows
// them is not examined. A fault is named `oidField` or `parametersField`.
AlgorithmIdentifier readAlgorithmIdentifierContents(Reader& contents, std::string_view oidField = {},
                                                    std::string_view parametersField = {});

// SEQUENCE { algorithm OBJECT IDENTIFIER, parameters ANY OPTIONAL }.
AlgorithmIdentifier readAlgorithmIdentifier(Reader& in);

// A reader over the parameters element itself, tag included (empty when they
// are absent), sharing `status`.
Reader parametersReader(const std::optional<Element>& parameters, Status& status);

// The parameters when they are an OBJECT IDENTIFIER (a named curve), else
// nullopt.
std::optional<std::string> parametersOid(const std::optional<Element>& parameters);

}  // namespace der
