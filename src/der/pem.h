// PEM text (RFC 7468): encoding, and finding the first well-formed block.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"

// "-----BEGIN label-----", base64 in lines of 64, "-----END label-----",
// each line ending in a line feed.
std::string pemEncode(std::string_view label, Bytes der);

// The decoded body of the first well-formed PEM block in `content`, of any
// label; nullopt when there is none.
std::optional<std::vector<uint8_t>> firstPemBlock(Bytes content);

// The body of the first well-formed PEM block in a file's bytes, else the
// bytes themselves.
std::vector<uint8_t> pemBodyOrBytes(std::vector<uint8_t> file);
