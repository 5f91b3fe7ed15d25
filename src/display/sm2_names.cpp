/*
 * Supplies the Chinese wording and the shared report lines for SM2 keys, IDs, data, signatures and
 * ciphertexts. The first group of functions maps enum values to text; the print functions append
 * finished lines to the caller's string, using those names where needed. Paths and IDs pass
 * through escapeControlsAndBidi on the way, because they are outside text that could otherwise
 * disturb the terminal. No state is kept between calls.
 */
#include "display/sm2_names.h"

#include "display/keys.h"
#include "display/names.h"
#include "text/base64.h"
#include "text/quote.h"

std::string cipherLayoutName(CipherLayout layout, C1Form form) {
  // ASN.1 returns before form is looked at, since it stores C1 as two integers and has no 04 to
  // mention.
  if (layout == CipherLayout::asn1) return "ASN.1 SM2Cipher (GM/T 0009)";
  std::string name = layout == CipherLayout::c1c3c2 ? "C1C3C2" : "C1C2C3";
  switch (form) {
    case C1Form::uncompressed: return name + " (C1 带 04)";
    case C1Form::bare: return name + " (C1 不带 04)";
    case C1Form::compressed: return name + " (C1 为压缩点)";
  }
  return name;
}

// For layouts described by a yes or no on the 04 byte, which cannot express a compressed point:
// c1c3c2 with false gives "C1C3C2 (C1 不带 04)".
std::string cipherLayoutName(CipherLayout layout, bool prefix) {
  return cipherLayoutName(layout, prefix ? C1Form::uncompressed : C1Form::bare);
}

std::string_view signatureFormName(SignatureForm form) {
  return form == SignatureForm::der ? "DER (SM2Signature)" : "r||s";
}

std::string_view valueEncodingName(ValueEncoding encoding) {
  switch (encoding) {
    case ValueEncoding::hex: return "十六进制";
    case ValueEncoding::base64: return "base64";
    case ValueEncoding::raw: return "原始字节";
  }
  return "";
}

// These are noun phrases, while readingVerifiesText gives whole statements of success. A new
// reading needs a case in both, or its text comes out empty.
std::string_view readingName(Sm2Reading reading) {
  switch (reading) {
    case Sm2Reading::asked: return "所给的读法";
    case Sm2Reading::otherForm: return "签名的另一种形式";
    case Sm2Reading::defaultId: return "默认ID";
    case Sm2Reading::emptyId: return "空ID";
    case Sm2Reading::withoutZ: return "e = SM3(M) (不含 Z)";
    case Sm2Reading::hexText: return "数据的十六进制文本 (小写)";
    case Sm2Reading::upperHexText: return "数据的十六进制文本 (大写)";
    case Sm2Reading::hexDecoded: return "数据按十六进制解码后的字节";
    case Sm2Reading::dataAsDigest: return "数据本身作为 e (未经哈希)";
    case Sm2Reading::givenDigest: return "--digest 作为 e";
    case Sm2Reading::digestAsMessage: return "--digest 的值作为消息";
  }
  return "";
}

std::string readingVerifiesText(Sm2Reading reading) {
  switch (reading) {
    case Sm2Reading::asked: return "验证通过";
    case Sm2Reading::otherForm: return "把签名按另一种形式读 (DER 与 r||s) 验证通过";
    case Sm2Reading::defaultId: return "以默认ID (1234567812345678) 验证通过";
    case Sm2Reading::emptyId: return "以空ID验证通过";
    case Sm2Reading::withoutZ: return "以 e = SM3(M) (不含 Z) 验证通过";
    case Sm2Reading::hexText: return "以数据的十六进制文本 (小写) 作为消息验证通过";
    case Sm2Reading::upperHexText: return "以数据的十六进制文本 (大写) 作为消息验证通过";
    case Sm2Reading::hexDecoded: return "把数据按十六进制解码后作为消息验证通过";
    case Sm2Reading::dataAsDigest: return "以数据本身作为 e (未经哈希) 验证通过";
    case Sm2Reading::givenDigest: return "以 --digest 给出的值作为 e 验证通过";
    case Sm2Reading::digestAsMessage: return "把 --digest 的值当作消息 (e = SM3(Z || 值)) 验证通过";
  }
  return "";
}

// DER integers are signed: a first byte of 80 or above needs a 00 before it, or the value reads as
// negative. A 00 before a byte below 80 is superfluous and not allowed.
std::string_view irregularityName(IntegerIrregularity irregularity) {
  switch (irregularity) {
    case IntegerIrregularity::none: return "";
    case IntegerIrregularity::unpadded: return "最高位为 1 而前面没有 00 (DER 读作负数)";
    case IntegerIrregularity::nonMinimal: return "前面有 DER 不允许的 00 (如固定写成 32 字节)";
  }
  return "";
}

void printSm2KeyLines(std::string& out, std::string_view label, const Sm2KeyFacts& key) {
  out += std::string(label) + ": " + key.option;
  if (key.path) out += " " + escapeControlsAndBidi(*key.path);
  out += " (" + std::string(materialKindName(key.kind));
  // Counted from one for people, so a stored index of 0 prints as 1.
  if (key.keyIndex) out += "，第 " + std::to_string(*key.keyIndex + 1) + " 个私钥";
  out += ")\n";
  formatOutput(out, "公钥(04||X||Y)", uncompressedPoint(key.publicKey, 32), OutputForm::hex);
}

void printSm2IdLine(std::string& out, const Sm2IdFacts& id) {
  out += "标识 (ID): ";
  // An empty ID is spelled out, as the line would otherwise seem to lack its value.
  out += id.id.empty() ? "(空)" : escapeControlsAndBidi(id.id);
  out += id.isDefault ? " (默认)\n" : " (--sm2-id)\n";
}

void printSm2DataLine(std::string& out, std::string_view label, const Sm2DataFacts& data) {
  out += std::string(label) + ": " + std::to_string(data.length) + " 字节 (";
  switch (data.source) {
    case Sm2DataSource::text: out += "--data"; break;
    case Sm2DataSource::hex: out += "--data-hex"; break;
    // A missing file name becomes empty text, so the line is still completed.
    case Sm2DataSource::file: out += "--in " + escapeControlsAndBidi(data.file.value_or("")); break;
  }
  out += ")\n";
}

void printSm2ValueLine(std::string& out, std::string_view label, std::string_view form, const Sm2ValueFacts& value) {
  out += std::string(label) + ": ";
  // Callers pass an empty form when it is not yet known, as for a ciphertext about to be
  // decrypted; the comma is then dropped as well.
  if (!form.empty()) out += std::string(form) + "，";
  out += std::to_string(value.length) + " 字节 (" + std::string(valueEncodingName(value.encoding));
  if (value.file) out += "，文件 " + escapeControlsAndBidi(*value.file);
  out += ")\n";
}

void printHexAndBase64(std::string& out, std::string_view label, Bytes bytes) {
  formatOutput(out, label, bytes, OutputForm::hex);
  out += std::string(label) + " (Base64): " + base64Encode(bytes) + "\n";
}
