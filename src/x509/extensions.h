// Certificate extensions: the CA flag and alternative names, and validation
// of every other extension the decoder knows.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"

struct Extension {
  std::string id;  // extnID, dotted
  bool critical = false;
  Bytes value;  // extnValue contents
};

struct ExtensionFacts {
  bool isCA = false;
  std::vector<std::string> dnsNames;
  std::vector<std::vector<uint8_t>> ipAddresses;  // 4 or 16 bytes each
};

// Decodes the entries in certificate order; the first fault ends it.
Result<ExtensionFacts> decodeExtensions(std::span<const Extension> entries);
