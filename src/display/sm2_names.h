// The words the SM2 commands' reports use for layouts, forms, encodings,
// sources and readings, and the lines they share.
#pragma once

#include <string>
#include <string_view>

#include "facts/sm2_facts.h"

// "ASN.1 SM2Cipher (GM/T 0009)", "C1C3C2 (C1 带 04)", "C1C2C3 (C1 不带 04)",
// "C1C3C2 (C1 为压缩点)".
std::string cipherLayoutName(CipherLayout layout, C1Form form);
// "ASN.1 SM2Cipher (GM/T 0009)" or "C1C3C2 (C1 带 04)" as a command writes it.
std::string cipherLayoutName(CipherLayout layout, bool prefix);
// "DER (SM2Signature)" or "r||s".
std::string_view signatureFormName(SignatureForm form);
// "十六进制", "base64", "原始字节".
std::string_view valueEncodingName(ValueEncoding encoding);
// What a reading of sm2-verify changes, as the verdict names it when it
// verifies: "以空ID验证通过" follows "签名验证失败; ".
std::string readingVerifiesText(Sm2Reading reading);
// The reading's short name for the list of those tried: "空ID".
std::string_view readingName(Sm2Reading reading);
// The SM2Cipher INTEGER written as it should not be ("最高位为 1 而前面没有 00").
std::string_view irregularityName(IntegerIrregularity irregularity);

// "<label>: -f PATH (KIND)", "<label>: -k (KIND)", with the key's number
// among several, then the public point line.
void printSm2KeyLines(std::string& out, std::string_view label, const Sm2KeyFacts& key);
// "标识 (ID): TEXT (默认)".
void printSm2IdLine(std::string& out, const Sm2IdFacts& id);
// "数据: N 字节 (--data)".
void printSm2DataLine(std::string& out, std::string_view label, const Sm2DataFacts& data);
// "签名: DER (SM2Signature)，71 字节 (十六进制)" and the like.
void printSm2ValueLine(std::string& out, std::string_view label, std::string_view form, const Sm2ValueFacts& value);
// "label (HEX): ..." and "label (Base64): ...".
void printHexAndBase64(std::string& out, std::string_view label, Bytes bytes);
