// IP address text: reading dotted IPv4 and RFC 4291 IPv6, and writing both.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/bytes.h"

// IPv4 dotted decimal (RFC 3986 IPv4address): four decimal octets without
// leading zeros.
std::optional<std::array<uint8_t, 4>> parseIPv4(std::string_view text);

// IPv6 in any RFC 4291 text form, without brackets: eight groups of one to
// four hex digits (either case), "::" at most once for one or more zero
// groups, optionally ending in a dotted quad.
std::optional<std::array<uint8_t, 16>> parseIPv6(std::string_view text);

// 4 bytes, and 16 bytes holding an IPv4-mapped address, as dotted decimal;
// other 16-byte values in RFC 5952 form; any other length as "?" + hex.
std::string formatIPAddress(Bytes ip);
