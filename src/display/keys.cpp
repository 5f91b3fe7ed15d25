#include "display/keys.h"

#include <algorithm>

#include "der/encoding.h"
#include "der/pem.h"

std::vector<uint8_t> padTo32(const BigInt& value) { return value.toPadded(32); }

void formatOutput(std::string& out, std::string_view label, std::span<const uint8_t> bytes,
                  std::string_view outputFormat) {
  bool raw = outputFormat == "raw";
  out += label;
  out += raw ? " (RAW): " : " (HEX): ";
  out += hexEncode(bytes, !raw);
  out += '\n';
}

void printSM2PublicKey(std::string& out, std::string_view label, const ECPublicKey& key,
                       std::string_view outputFormat) {
  // 32-byte fields; a curve with wider coordinates (P-384, P-521) gets its own width.
  size_t width = std::max<size_t>(32, coordinateBytes(key.curve));
  std::vector<uint8_t> point{0x04};
  auto x = key.x.toPadded(width);
  auto y = key.y.toPadded(width);
  point.insert(point.end(), x.begin(), x.end());
  point.insert(point.end(), y.begin(), y.end());

  out += "\n=== ";
  out += label;
  out += " ===\n";
  formatOutput(out, "公钥(04||X||Y)", point, outputFormat);
  if (outputFormat == "pem" || outputFormat == "all") {
    if (auto spki = encodeSubjectPublicKeyInfo(key)) {
      out += "PEM:\n";
      out += pemEncode("PUBLIC KEY", *spki);
    }
  }
}

void printSM2PrivateKey(std::string& out, std::string_view label, const SM2PrivateKey& key,
                        std::string_view outputFormat) {
  out += "\n=== ";
  out += label;
  out += " ===\n";
  formatOutput(out, "私钥D", padTo32(key.d), outputFormat);
  std::string publicLabel(label);
  publicLabel += " 对应公钥";
  printSM2PublicKey(out, publicLabel, key.publicKey, outputFormat);
}
