/*
 * Writes the text report for whatever kind of key, certificate or container was recognised.
 * printShowText first names the kind, then stops at an error, and otherwise hands the findings to
 * the printer for that kind. The printers here dereference the optional facts without testing
 * them, so findings without an error must hold the facts that go with their material.
 */
#include "display/algorithm_names.h"
#include "display/command_text.h"
#include "display/names.h"
#include "display/sm2_report.h"

namespace {

// The label of a key's section: the SM2 key files' as key-privkey prints it,
// others by their curve.
std::string privateKeyLabel(const Findings& f) {
  // Where the key came from is tested before its curve, so a key given as hex gets a short label
  // without a curve name, even when it is not SM2.
  const Curve curve = f.privateKey->publicKey.key.curve;
  if (f.keyFromHex) return curve == Curve::SM2 ? "SM2私钥" : "私钥";
  if (curve == Curve::SM2) return "SM2私钥(从.key文件导出)";
  return "EC私钥 (" + std::string(curveName(curve)) + ")";
}

void printEnvelope(std::string& out, const Findings& f, OutputForm form) {
  const EnvelopeFacts& e = *f.envelope;
  if (f.file) printFileLine(out, *f.file);
  out += "对称算法: " + e.symmetricAlgorithm + "\n";
  printSM2PublicKey(out, "信封中的公钥 (加密密钥对)", e.publicKey, form);
  // This return must stay ahead of the lines below, which dereference signingKeyFile and opened.
  if (!e.opened) {
    out += "\n(用 --key 指定签名私钥即可解开信封，得到其中的私钥)\n";
    return;
  }
  out += "\n";
  printPathLine(out, "签名私钥文件", *e.signingKeyFile);
  out += "信封已解开: 私钥的公钥与信封中的公钥一致\n";
  printSM2PrivateKey(out, "信封中的私钥 (加密密钥对)", *e.opened, form);
}

}  // namespace

void printShowText(std::string& out, const Findings& f, OutputForm form) {
  if (f.material) {
    out += "识别为: " + std::string(materialKindName(*f.material));
    if (f.sm2SignOid) out += "，算法标识为 SM2 签名算法的 1.2.156.10197.1.301.1 (按 SM2 密钥读取)";
    out += "\n";
  }
  // An error can follow the kind line, when the input was recognised but not read. Without a
  // material the switch below would have nothing to dereference.
  if (f.error || !f.material) {
    printErrorLine(out, f);
    return;
  }
  switch (*f.material) {
    case MaterialKind::sm2Container: printSM2InfoText(out, f, form); return;
    case MaterialKind::pkcs12: printPfxInfoText(out, f, form); return;
    case MaterialKind::certificate:
    case MaterialKind::certificateBundle:
    case MaterialKind::pkcs7Bundle: printCertInfoText(out, f, form); return;
    case MaterialKind::certificationRequest: printRequestText(out, f, form); return;
    case MaterialKind::envelopedKey: printEnvelope(out, f, form); return;
    case MaterialKind::subjectPublicKeyInfo:
    case MaterialKind::hexPublicKey:
      if (f.file) printFileLine(out, *f.file);
      printSM2PublicKey(out, "公钥 (" + std::string(curveName(f.publicKey->key.curve)) + ")", *f.publicKey, form);
      return;
    // Kinds without a case above are taken for private keys, so a new kind that carries none needs
    // its own case.
    default:
      if (f.file) printFileLine(out, *f.file);
      printSM2PrivateKey(out, privateKeyLabel(f), *f.privateKey, form);
      return;
  }
}
