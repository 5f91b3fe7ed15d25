// X.509 Names: the RDN sequence as a list of attributes.
#pragma once

#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "der/reader.h"

// One attribute of an X.509 Name: its type (dotted OID) and its value text.
struct AttributeTypeAndValue {
  std::string type;
  std::string value;
};

// The attributes of a Name in certificate order; RDN grouping is not kept (a
// multi-valued RDN gives its attributes one after another, an empty one
// nothing).
using DistinguishedName = std::vector<AttributeTypeAndValue>;

// The contents of a Name (a SEQUENCE of SETs of attribute SEQUENCEs). Faults:
// "x509: invalid RDNSequence", then ": invalid attribute", ": invalid
// attribute type", ": invalid attribute value", or ": invalid attribute
// value: " and the string rule's message (der::decodeString).
Result<DistinguishedName> decodeName(Bytes content);
