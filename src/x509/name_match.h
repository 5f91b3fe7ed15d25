// Whether two X.509 Names are the same name, for finding a certificate's
// issuer.
#pragma once

#include <string>

#include "base/bytes.h"

// Two Name encodings (the whole SEQUENCE, identifier included) name the same
// entity: their bytes are equal, or both are well-formed Names (a SEQUENCE
// of SETs of SEQUENCE { OBJECT IDENTIFIER, ANY }, nothing after it) with the
// same number of RDNs and, RDN by RDN in order, the same attributes: within
// one RDN the order does not count (it is a SET), each attribute of one
// matching a different attribute of the other. Two attributes match when
// their types are the same OID and their values are equal:
// - values of the string types whose characters are known are compared as
//   text, whatever their types: UTF8String (valid UTF-8), PrintableString,
//   IA5String and BMPString (as der::decodeString reads them),
//   VisibleString (printable ASCII), T61String (its octets as Latin-1) and
//   UniversalString (UCS-4). White space (space, tab, line feed, vertical
//   tab, form feed, carriage return) is removed at both ends and each run of
//   it inside becomes one space; ASCII letters are compared without case,
//   every other character exactly (no Unicode normalisation or case folding);
// - any other value (NumericString, a string its type does not allow, a
//   non-string) equals only the same encoding, identifier included.
// This is the practical form of RFC 5280 7.1 that certificate libraries use
// (OpenSSL's X509_NAME_cmp compares so, but reads an invalid single-octet
// string as Latin-1 where this compares its encoding).
bool namesMatch(Bytes nameA, Bytes nameB);

// A text that two Name encodings share exactly when namesMatch says they
// match: the comparable form of a well-formed Name (each RDN's attributes in
// order), else the encoding itself. For finding issuers among many
// certificates by a table rather than comparing each pair.
std::string nameMatchKey(Bytes name);
