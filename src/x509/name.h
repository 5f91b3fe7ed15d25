// X.509 Names: the RDN sequence and the string types of attribute values.
#pragma once

#include <cstdint>
#include <string>

#include "display/names.h"
#include "der/reader.h"
#include "base/error.h"

// The value text of one attribute value element, given its identifier octet
// and contents; on refusal the string rule's own message ("invalid
// PrintableString", "unsupported string type: 26").
Result<std::string> decodeAttributeString(uint8_t tag, der::Bytes content);

// The contents of a Name (a SEQUENCE of SETs of attribute SEQUENCEs) as its
// attributes in certificate order; faults give "x509: invalid RDNSequence...".
Result<DistinguishedName> decodeName(der::Bytes content);
