/*
 * Lists the contents of a PKCS#12 file: protection, counts and skipped items, then a section for
 * each certificate and each private key. The report is built in a local string, so cutLongLines
 * works on this text alone and not on what the caller's string already holds. The error line is
 * added after the cut.
 */
#include "display/algorithm_names.h"
#include "display/certificate_text.h"
#include "display/command_text.h"
#include "display/names.h"
#include "display/scheme_names.h"
#include "text/hex.h"
#include "text/quote.h"

namespace {

std::string hexOf(Bytes bytes, OutputForm form) { return hexEncode(bytes, form != OutputForm::raw); }

// The default covers each kind without a case of its own, so a new kind needs one here or it
// prints as SM9.
std::string keyKindName(const Pkcs12KeyFacts& k) {
  switch (k.kind) {
    case PrivateKeyKind::SM2: return "SM2";
    case PrivateKeyKind::EC: return "EC";
    case PrivateKeyKind::RSA: return "RSA " + std::to_string(k.modulusBits) + " 位";
    case PrivateKeyKind::Ed25519: return "Ed25519";
    case PrivateKeyKind::X25519: return "X25519";
    default: return "SM9";
  }
}

void printAttributes(std::string& out, const std::optional<std::string>& friendlyName,
                     const std::optional<std::vector<uint8_t>>& localKeyId, OutputForm form) {
  if (friendlyName) out += "友好名称: " + escapeControlsAndBidi(*friendlyName) + "\n";
  if (localKeyId) out += "本地密钥标识: " + hexOf(*localKeyId, form) + "\n";
}

}  // namespace

void printPfxInfoText(std::string& out, const Findings& findings, OutputForm form) {
  if (!findings.pkcs12) {
    printErrorLine(out, findings);
    return;
  }
  const Pkcs12Facts& p = *findings.pkcs12;
  std::string text;
  if (findings.file) printFileLine(text, *findings.file);
  if (p.mac) {
    // The presence of p.mac alone prints 已验证, so the facts must carry it only after the MAC has
    // been checked.
    text += "完整性校验 (MAC): " + macName(*p.mac) + "，迭代 " + std::to_string(p.mac->iterations) + " 次，已验证\n";
  } else {
    text += "完整性校验 (MAC): 无 (文件没有 MAC，内容未经校验)\n";
  }
  for (const auto& s : p.schemes) text += "加密方案: " + pbeSchemeName(s) + "\n";
  if (p.schemes.empty()) text += "加密方案: 无 (内容未加密)\n";
  text += "证书: " + std::to_string(p.certificates.size()) + " 张；私钥: " + std::to_string(p.keys.size()) + " 个\n";
  const Pkcs12Skipped& k = p.skipped;
  // Once one counter is above zero the line gives all four, zeros included.
  if (k.otherCertificates + k.crls + k.secrets + k.unknown > 0) {
    text += "跳过: 其他类型证书 " + std::to_string(k.otherCertificates) + "，CRL " + std::to_string(k.crls) + "，秘密 " +
            std::to_string(k.secrets) + "，未知 " + std::to_string(k.unknown) + "\n";
  }
  const size_t certificates = p.certificates.size();
  for (size_t i = 0; i < certificates; ++i) {
    text += "\n=== 证书 " + std::to_string(i + 1) + " / " + std::to_string(certificates) + " ===\n";
    printAttributes(text, p.certificates[i].friendlyName, p.certificates[i].localKeyId, form);
    printCertificateDetails(text, p.certificates[i].facts, form);
  }
  const size_t keys = p.keys.size();
  for (size_t i = 0; i < keys; ++i) {
    const Pkcs12KeyFacts& key = p.keys[i];
    const std::string label = "私钥 " + std::to_string(i + 1) + " / " + std::to_string(keys);
    text += "\n=== " + label + " ===\n";
    // SM2 names its curve by itself; other elliptic curve kinds need the curve spelled out.
    // Testing key.ec first keeps the later dereference valid.
    const bool curveShown = key.ec && key.kind != PrivateKeyKind::SM2;
    text += "类型: " + keyKindName(key) + (curveShown ? " (" + std::string(curveName(key.ec->publicKey.key.curve)) + ")" : "") + "\n";
    printAttributes(text, key.friendlyName, key.localKeyId, form);
    text += "保护方案: " + (key.scheme ? pbeSchemeName(*key.scheme) : std::string("无 (未加密)")) + "\n";
    if (key.certificate) {
      // The stored index counts from zero; adding one makes it agree with the certificate headings
      // above, so 0 reads as 第 1 张.
      text += "所属证书: 第 " + std::to_string(*key.certificate + 1) + " 张 (" +
              (key.byKey ? "公钥一致" : "按本地密钥标识匹配") + ")\n";
    } else {
      text += "所属证书: 文件中没有与此私钥对应的证书\n";
    }
    // Everything after this reads key.ec, so other keys end their section here.
    if (!key.ec) {
      text += "(不是椭圆曲线密钥，不显示私钥)\n";
      continue;
    }
    formatOutput(text, "私钥D", key.ec->d.toPadded(fieldWidth(key.ec->publicKey.key.curve)), form);
    printSM2PublicKey(text, label + " 对应公钥", key.ec->publicKey, form);
  }
  cutLongLines(text);
  out += text;
  printErrorLine(out, findings);
}
