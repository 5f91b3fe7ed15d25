/*
 * Builds the certificate report in a local string, from file and bundle lines through each
 * certificate to the truncation notice, then appends it to the caller's output, followed by the
 * error line.
 */
#include "display/certificate_text.h"
#include "display/command_text.h"
#include "display/names.h"
#include "keys/recognise.h"

void printCertInfoText(std::string& out, const Findings& findings, OutputForm form) {
  std::string text;
  const size_t count = findings.certificates.size();
  if ((count > 0 || findings.bundle) && findings.file) printFileLine(text, *findings.file);
  if (findings.bundle) printBundleLines(text, *findings.bundle);
  // With an error recorded, an empty list does not show that the bundle is empty.
  if (findings.bundle && count == 0 && !findings.error) text += "(证书包中没有证书)\n";
  if (count > 1) text += "证书数量: " + std::to_string(count) + "\n";
  if (findings.skippedBlocks > 0) text += "(跳过 " + std::to_string(findings.skippedBlocks) + " 个不是证书的 PEM 块)\n";
  for (size_t i = 0; i < count; ++i) {
    text += count > 1 ? "\n=== 证书 " + std::to_string(i + 1) + " / " + std::to_string(count) + " ===\n" : "\n=== 证书 ===\n";
    printCertificateDetails(text, findings.certificates[i], form);
  }
  if (findings.moreCertificates) {
    text += "\n(文件中的证书多于 " + std::to_string(kMaxBundleItems) + " 张，只显示了前 " + std::to_string(kMaxBundleItems) +
            " 张)\n";
  }
  // Runs before the append, so text already in out and the later error line are not cut here.
  cutLongLines(text);
  out += text;
  printErrorLine(out, findings);
}
