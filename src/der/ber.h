// BER as some writers of PKCS#12 files use it (Java, Bouncy Castle,
// Windows), turned into the DER that der::Reader takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "der/reader.h"

namespace der {

// Elements nested deeper than this are refused (the outermost element is at
// depth 1; the segments of a constructed string count as levels).
inline constexpr size_t kMaxBerDepth = 32;

// The DER form of one BER element, which must take the whole input:
//  - indefinite lengths become definite, and every length its shortest form;
//  - a constructed OCTET STRING, BIT STRING or character string (UTF8String,
//    NumericString, PrintableString, T61String, VideotexString, IA5String,
//    GraphicString, VisibleString, GeneralString, UniversalString,
//    BMPString) becomes the primitive one whose contents are the contents of
//    its segments joined (for a BIT STRING, the unused-bit count of the last
//    segment, which alone may have unused bits);
//  - everything else is copied as it is, in the order it comes: INTEGER
//    minimality, BOOLEAN values, SET order and the like are left to the DER
//    reader. A constructed element under a context-specific or application
//    tag stays constructed even when it is an IMPLICIT string (it cannot be
//    told from an EXPLICIT tag); implicitOctetString reads such a field.
// An element that is DER already is copied byte for byte, so DER input comes
// back unchanged. Time and memory are linear in the input: two passes over
// it, an output of at most the input's length plus 4 bytes per element
// (below three times the input), and besides it at most two 4-byte entries
// per constructed element. The contents of an OCTET STRING are not looked into: BER nested
// there (PKCS#12's authenticated safe and safe contents) is converted by a
// call of its own, after any MAC over the contents as they are.
// Faults, the first met: "asn1: syntax error: <type> truncated" ("data
// truncated" for empty input), "... high-tag-number identifiers are not
// supported", "... length too large" (2^32 or more), "... invalid length"
// (the reserved length octet 0xff), "... indefinite length on a primitive
// element", "... end-of-contents outside an indefinite-length element",
// "... invalid end-of-contents" (a zero identifier with a non-zero length),
// "... nesting deeper than 32 levels", "... invalid bit string" (a segment
// without its unused-bit octet, with more than 7 unused bits, or with unused
// bits but not the last or but empty), "... trailing data", and
// "asn1: structure error: expected octet string, found <type>" (or "expected
// bit string") for a segment of a constructed string that is not one.
Result<std::vector<uint8_t>> berToDer(Bytes input);

// The same conversion without the copy of DER input: the DER when it differs
// from `input`, nullopt when `input` is DER already (then nothing is
// allocated but the measuring pass's entries). The faults are berToDer's.
Result<std::optional<std::vector<uint8_t>>> berToDerIfNeeded(Bytes input);

// The identifier and length octets at the start of `input` as BER writes
// them (an indefinite length, a length in more octets than it needs), for a
// look at the first fields of a file without converting it. nullopt when they
// do not read: a high tag number, the input ending inside them, the reserved
// length octet 0xff, a length of 2^32 or more, an indefinite length on a
// primitive element, or a definite length that passes the input's end.
struct BerHeader {
  uint8_t tag = 0;
  size_t headerLength = 0;  // identifier and length octets
  bool indefinite = false;
  size_t length = 0;        // the contents' length, when definite
};
std::optional<BerHeader> readBerHeader(Bytes input);

// The contents of an OCTET STRING under the IMPLICIT tag [n] as berToDer
// leaves it (CMS's encryptedContent [0]): the contents of the primitive form
// [n], or those of the OCTET STRINGs in the constructed form joined. Other
// elements are a fault recorded in the reader's status with `field` (the
// reader's own words otherwise); empty after a fault.
std::vector<uint8_t> implicitOctetString(Reader& r, unsigned n, std::string_view field = {});

}  // namespace der
