/*
 * Turns key facts into text sections appended to the caller's string. The private section prints
 * the scalar and hands its public half to the public section; both write hex through formatOutput,
 * so the tag and letter case are decided in one place.
 */
#include "display/keys.h"

#include <algorithm>

#include "der/pem.h"
#include "text/hex.h"

OutputForm outputFormOf(std::string_view word) {
  if (word == "raw") return OutputForm::raw;
  if (word == "pem" || word == "all") return OutputForm::pem;
  if (word == "json") return OutputForm::json;
  return OutputForm::hex;
}

std::vector<uint8_t> padTo32(const BigInt& value) { return value.toPadded(32); }

// A floor, not a cap: the 28-byte coordinates of P-224 are padded to 32, while the 66 of P-521
// pass unchanged.
size_t fieldWidth(Curve curve) { return std::max<size_t>(32, coordinateBytes(curve)); }

void formatOutput(std::string& out, std::string_view label, Bytes bytes, OutputForm form) {
  const bool raw = form == OutputForm::raw;
  out += label;
  out += raw ? " (RAW): " : " (HEX): ";
  out += hexEncode(bytes, !raw);
  out += '\n';
}

namespace {

void printHeading(std::string& out, std::string_view label) {
  out += "\n=== ";
  out += label;
  out += " ===\n";
}

}  // namespace

void printSM2PublicKey(std::string& out, std::string_view label, const PublicKeyFacts& key, OutputForm form) {
  printHeading(out, label);
  formatOutput(out, "公钥(04||X||Y)", uncompressedPoint(key.key, fieldWidth(key.key.curve)), form);
  // The PEM block needs the encoded SubjectPublicKeyInfo; without it the hex line stands alone.
  if (form != OutputForm::pem || !key.subjectPublicKeyInfo) return;
  out += "PEM:\n";
  out += pemEncode("PUBLIC KEY", *key.subjectPublicKeyInfo);
}

void printSM2PrivateKey(std::string& out, std::string_view label, const PrivateKeyFacts& key, OutputForm form) {
  printHeading(out, label);
  const size_t width = fieldWidth(key.publicKey.key.curve);
  formatOutput(out, "私钥D", width == 32 ? padTo32(key.d) : key.d.toPadded(width), form);
  std::string publicLabel(label);
  publicLabel += " 对应公钥";
  printSM2PublicKey(out, publicLabel, key.publicKey, form);
}
