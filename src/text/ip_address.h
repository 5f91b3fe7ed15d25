// IP address text: IPv4 dotted decimal, IPv6 in RFC 5952 form.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// 4 bytes, and 16 bytes holding an IPv4-mapped address, as dotted decimal;
// other 16-byte values in RFC 5952 form; any other length as "?" + hex.
std::string formatIPAddress(std::span<const uint8_t> ip);
