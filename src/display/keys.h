// Key rendering: hex lines, public and private key sections, PEM blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "crypto/curves.h"

// The output form an -o word asks for.
enum class OutputForm {
  hex,  // upper-case hex lines, tagged (HEX)
  raw,  // lower-case hex lines, tagged (RAW)
  pem,  // hex lines, and a PEM block after each public point
};

// "raw" is raw; "pem" and "all" are pem; anything else is hex.
OutputForm outputFormOf(std::string_view word);

// The integer's big-endian bytes in a zero-padded field of at least 32 bytes.
// A longer value keeps all its bytes: nothing is ever cut off.
std::vector<uint8_t> padTo32(const BigInt& value);

// "label (HEX): DIGITS\n", or "label (RAW): digits\n" in the raw form.
void formatOutput(std::string& out, std::string_view label, Bytes bytes, OutputForm form);

// A public key section on any of the curves (certificates may carry P-224 to
// P-521 keys): the point 04||X||Y in 32-byte fields or the curve's own wider
// ones, and in the pem form a PEM SubjectPublicKeyInfo when the point lies on
// its curve.
void printSM2PublicKey(std::string& out, std::string_view label, const ECPublicKey& key, OutputForm form);

// A private key section (the scalar D) followed by its public key section.
void printSM2PrivateKey(std::string& out, std::string_view label, const SM2PrivateKey& key, OutputForm form);
