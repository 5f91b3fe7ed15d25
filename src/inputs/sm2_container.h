// CFCA SM2 key containers (.sm2): a password-sealed private scalar together
// with the certificate of the same key pair.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "inputs/certificate.h"
#include "platform/curves.h"
#include "platform/error.h"

struct SM2Container {
  SM2PrivateKey key;
  ParsedCertificate certificate;
};

// Reads the file (a PEM block, base64 text, or raw DER) and opens it.
Result<SM2Container> parseSM2File(const std::string& filePath, const std::string& password);

// Opens the container's DER bytes with the password bytes.
Result<SM2Container> openSM2Container(std::span<const uint8_t> password, std::span<const uint8_t> container);
