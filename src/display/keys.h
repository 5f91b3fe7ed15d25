// Key rendering: hex lines, public and private key sections, PEM blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/curves.h"

// The integer's big-endian bytes in a zero-padded field of at least 32 bytes.
// A longer value keeps all its bytes: nothing is ever cut off.
std::vector<uint8_t> padTo32(const BigInt& value);

// "label (HEX): DIGITS\n", or "label (RAW): digits\n" when the word is "raw".
void formatOutput(std::string& out, std::string_view label, std::span<const uint8_t> bytes,
                  std::string_view outputFormat);

// A public key section: the point 04||X||Y, and a PEM SubjectPublicKeyInfo
// when the word is "pem" or "all" and the point lies on its curve.
void printSM2PublicKey(std::string& out, std::string_view label, const ECPublicKey& key,
                       std::string_view outputFormat);

// A private key section (the scalar D) followed by its public key section.
void printSM2PrivateKey(std::string& out, std::string_view label, const SM2PrivateKey& key,
                        std::string_view outputFormat);
