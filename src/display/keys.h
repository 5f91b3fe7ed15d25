// Key rendering: hex lines, public and private key sections, PEM blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "crypto/curves.h"
#include "facts/findings.h"

// The output form an -o word asks for.
enum class OutputForm {
  hex,   // upper-case hex lines, tagged (HEX)
  raw,   // lower-case hex lines, tagged (RAW)
  pem,   // hex lines, and a PEM block after each public point
  json,  // one JSON document of the findings instead of text
};

// "raw" is raw; "pem" and "all" are pem; "json" is json; anything else is hex.
OutputForm outputFormOf(std::string_view word);

// The integer's big-endian bytes in a zero-padded field of at least 32 bytes.
// A longer value keeps all its bytes: nothing is ever cut off.
std::vector<uint8_t> padTo32(const BigInt& value);

// The field width of a key's hex line: 32 bytes, or the curve's own when wider
// (48 for P-384, 66 for P-521). Coordinates and the scalar alike.
size_t fieldWidth(Curve curve);

// "label (HEX): DIGITS\n", or "label (RAW): digits\n" in the raw form.
void formatOutput(std::string& out, std::string_view label, Bytes bytes, OutputForm form);

// A public key section on any of the curves (certificates may carry P-224 to
// P-521 keys): the point 04||X||Y in its fields, and in the pem form the PEM
// SubjectPublicKeyInfo when the point lies on its curve.
void printSM2PublicKey(std::string& out, std::string_view label, const PublicKeyFacts& key, OutputForm form);

// A private key section (the scalar D in its field) followed by its public
// key section.
void printSM2PrivateKey(std::string& out, std::string_view label, const PrivateKeyFacts& key, OutputForm form);
