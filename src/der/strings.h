// The ASN.1 character string types as certificates hold them.
#pragma once

#include <cstdint>
#include <string>

#include "base/error.h"
#include "der/reader.h"

namespace der {

// IA5String contents: every octet below 127.
bool isIA5(Bytes content);

// Every character in the PrintableString alphabet of X.680 (letters, digits,
// blank and ' ( ) + , - . / : = ?), as a writer chooses the string type.
bool isPrintableString(Bytes content);

// The text of a string element, given its identifier octet and contents:
// UTF8String (valid UTF-8), PrintableString (X.680's alphabet with * and &,
// which certificates use), NumericString, IA5String (the octets of their
// alphabets), T61String (octets as they are) and BMPString
// (UTF-16 big-endian, a trailing NUL dropped, unpaired surrogates as U+FFFD).
// Otherwise the rule's message: "invalid PrintableString", "unsupported
// string type: 26".
Result<std::string> decodeString(uint8_t tag, Bytes content);

}  // namespace der
