/*
 * Wraps the Base64 text of DER bytes in BEGIN and END lines carrying the label.
 */
#include "platform/pem.h"

#include "platform/encoding.h"

std::string pemEncode(std::string_view label, std::span<const uint8_t> der) {
  std::string body = base64Encode(der);
  std::string out;
  out.reserve(body.size() + body.size() / 64 + 2 * label.size() + 40);
  out += "-----BEGIN ";
  out += label;
  out += "-----\n";
  for (size_t i = 0; i < body.size(); i += 64) {
    // append stops at the end of the body, so 100 characters give lines of 64 and 36.
    out.append(body, i, 64);
    out += '\n';
  }
  out += "-----END ";
  out += label;
  out += "-----\n";
  return out;
}

std::optional<std::vector<uint8_t>> firstPemBlock(std::span<const uint8_t>) {
  return std::nullopt;  // TODO: search
}
