/*
 * Tells whether a private key belongs to a certificate, as lines appended to the caller's string.
 * The key's source and public point come first, then the certificate's path, subject and point,
 * then the verdict and a note on validity. Each part is printed only when the findings hold its
 * facts, so the closing error line may follow a partial report.
 */
#include "display/certificate_text.h"
#include "display/command_text.h"
#include "display/names.h"
#include "text/quote.h"

void printKeyMatchText(std::string& out, const Findings& findings, OutputForm form) {
  if (findings.publicKey) {
    if (findings.keyFromHex) out += "私钥: 命令行输入的十六进制标量 (-k)\n";
    else if (findings.file) printPathLine(out, "私钥文件", *findings.file);
    // keyIndex counts from zero and is shown from one: index 1 of 3 keys reads as 第 2 个. A given
    // --index is named in preference to the match note.
    if (findings.keyMatch && findings.keyMatch->keys > 1) {
      const KeyMatchFacts& m = *findings.keyMatch;
      out += "文件中有 " + std::to_string(m.keys) + " 个私钥，比较的是第 " + std::to_string(m.keyIndex + 1) + " 个" +
             (m.indexGiven ? " (--index)" : m.matches ? " (与证书匹配的那个)" : "") + "\n";
    }
    formatOutput(out, "私钥对应公钥(04||X||Y)", uncompressedPoint(findings.publicKey->key, fieldWidth(findings.publicKey->key.curve)),
                 form);
  }
  if (findings.keyMatch && findings.certificate) {
    const KeyMatchFacts& m = *findings.keyMatch;
    printPathLine(out, "证书文件", m.certificateFile);
    out += "证书主题: " + escapeControlsAndBidi(displayString(findings.certificate->certificate.subject)) + "\n";
    if (m.certificateKey) {
      formatOutput(out, "证书公钥(04||X||Y)", uncompressedPoint(m.certificateKey->key, fieldWidth(m.certificateKey->key.curve)),
                   form);
    } else {
      out += "证书公钥: 不是椭圆曲线密钥 (" + std::string(publicKeyTypeName(findings.certificate->certificate.publicKey)) +
             ")\n";
    }
    // The wording for several keys needs the index to be absent; with an index the verdict speaks
    // of that one key.
    if (m.matches) out += "结果: 匹配，私钥属于此证书\n";
    else if (m.keys > 1 && !m.indexGiven) out += "结果: 不匹配，文件中的 " + std::to_string(m.keys) + " 个私钥都不属于此证书\n";
    else out += "结果: 不匹配，私钥不属于此证书\n";
    // A key that belongs to a certificate no one accepts any more: say so.
    const CertificateFacts& c = *findings.certificate;
    if (c.expired || c.notYetValid) {
      out += "注意: 证书" + formatValidityState(c) + " (有效期 " + formatInstant(c.certificate.notBefore) + " ~ " +
             formatInstant(c.certificate.notAfter) + ")，对方不会接受它\n";
    }
  }
  printErrorLine(out, findings);
}
