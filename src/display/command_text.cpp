/*
 * Writes the text output of the key and container commands from their Findings. The command
 * functions print the optional facts they find present and finish with printErrorLine, so a run
 * that failed part-way shows what it did find and then the reason. The two commands that export a
 * key from a container share a header of file name and certificate subject.
 */
#include "display/command_text.h"

#include "display/names.h"
#include "display/sm2_report.h"
#include "text/datetime.h"

// Prints nothing without an error, which is why the callers need no test of their own.
void printErrorLine(std::string& out, const Findings& findings) {
  if (!findings.error) return;
  out += "错误: ";
  if (!findings.error->summary.empty()) {
    out += findings.error->summary;
    out += " [";
    out += findings.error->message;
    out += "]\n";
    return;
  }
  out += findings.error->message;
  out += '\n';
}

void printSM2InfoText(std::string& out, const Findings& findings, OutputForm form) {
  // The report needs both halves of the container; with one of them missing, only the error line
  // can follow.
  if (findings.certificate && findings.privateKey) printSM2Report(out, *findings.certificate, *findings.privateKey, form);
  printErrorLine(out, findings);
}

namespace {

// The "文件:" line heads what was found in the file; a run that found
// nothing has none.
void printFileLineOfFindings(std::string& out, const Findings& findings, bool found) {
  if (found && findings.file) printReleasedFileLine(out, *findings.file);
}

// The two lines before a container's key: the file and the certificate's subject.
void printContainerHeader(std::string& out, const Findings& findings) {
  // Without a certificate the file line is left out too, even when a key was found. Past this test
  // the found flag is simply true.
  if (!findings.certificate) return;
  printFileLineOfFindings(out, findings, true);
  out += "证书主题: " + displayString(findings.certificate->certificate.subject) + "\n";
}

}  // namespace

void printSM2PubKeyText(std::string& out, const Findings& findings, OutputForm form) {
  printContainerHeader(out, findings);
  if (findings.publicKey) printSM2PublicKey(out, "SM2公钥(从.sm2文件导出)", *findings.publicKey, form);
  printErrorLine(out, findings);
}

void printSM2PrivKeyText(std::string& out, const Findings& findings, OutputForm form) {
  printContainerHeader(out, findings);
  if (findings.privateKey) printSM2PrivateKey(out, "SM2私钥(从.sm2文件导出)", *findings.privateKey, form);
  printErrorLine(out, findings);
}

void printCertPubKeyText(std::string& out, const Findings& findings, OutputForm form) {
  // The heading depends on the certificate and not on the key: a certificate whose key is not in
  // the findings still gets its file and name lines.
  printFileLineOfFindings(out, findings, findings.certificate.has_value());
  if (findings.certificate) {
    const ParsedCertificate& c = findings.certificate->certificate;
    out += "证书主题: " + displayString(c.subject) + "\n";
    out += "证书颁发者: " + displayString(c.issuer) + "\n";
    out += "有效期: " + formatDate(c.notBefore) + " ~ " + formatDate(c.notAfter) + "\n";
  }
  if (findings.publicKey) printSM2PublicKey(out, "证书公钥", *findings.publicKey, form);
  printErrorLine(out, findings);
}

void printKeyPrivKeyText(std::string& out, const Findings& findings, OutputForm form) {
  printFileLineOfFindings(out, findings, findings.privateKey.has_value());
  if (findings.privateKey) printSM2PrivateKey(out, "SM2私钥(从.key文件导出)", *findings.privateKey, form);
  printErrorLine(out, findings);
}

void printDerivePubKeyText(std::string& out, const Findings& findings, OutputForm form) {
  if (findings.publicKey) printSM2PublicKey(out, "从私钥推导的公钥", *findings.publicKey, form);
  printErrorLine(out, findings);
}

void printExportText(std::string& out, const Findings& findings, OutputForm) {
  // The bytes go out as they are, with no newline added, since they may be DER. They are already
  // encoded, so the OutputForm parameter stays unnamed.
  if (findings.exported) out.append(findings.exported->bytes.begin(), findings.exported->bytes.end());
  printErrorLine(out, findings);
}
