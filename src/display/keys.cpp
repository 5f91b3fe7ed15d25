#include "display/keys.h"

#include <algorithm>

#include "der/pem.h"
#include "text/hex.h"
#include "x509/public_key.h"

OutputForm outputFormOf(std::string_view word) {
  if (word == "raw") return OutputForm::raw;
  if (word == "pem" || word == "all") return OutputForm::pem;
  return OutputForm::hex;
}

std::vector<uint8_t> padTo32(const BigInt& value) { return value.toPadded(32); }

void formatOutput(std::string& out, std::string_view label, Bytes bytes, OutputForm form) {
  const bool raw = form == OutputForm::raw;
  out += label;
  out += raw ? " (RAW): " : " (HEX): ";
  out += hexEncode(bytes, !raw);
  out += '\n';
}

void printSM2PublicKey(std::string& out, std::string_view label, const ECPublicKey& key, OutputForm form) {
  out += "\n=== ";
  out += label;
  out += " ===\n";
  formatOutput(out, "公钥(04||X||Y)", uncompressedPoint(key, std::max<size_t>(32, coordinateBytes(key.curve))), form);
  if (form != OutputForm::pem) return;
  if (auto spki = encodeSubjectPublicKeyInfo(key)) {
    out += "PEM:\n";
    out += pemEncode("PUBLIC KEY", *spki);
  }
}

void printSM2PrivateKey(std::string& out, std::string_view label, const SM2PrivateKey& key, OutputForm form) {
  out += "\n=== ";
  out += label;
  out += " ===\n";
  formatOutput(out, "私钥D", padTo32(key.d), form);
  std::string publicLabel(label);
  publicLabel += " 对应公钥";
  printSM2PublicKey(out, publicLabel, key.publicKey, form);
}
