#include "display/algorithm_names.h"
#include "display/certificate_text.h"
#include "display/command_text.h"
#include "display/names.h"
#include "text/quote.h"

namespace {

std::string yesNo(bool b) { return b ? "是" : "否"; }

std::string subjectOf(const CertificateFacts& c) { return escapeControlsAndBidi(displayString(c.certificate.subject)); }

std::string validityLine(const CertificateFacts& c) {
  return formatValidityState(c) + " (" + formatInstant(c.certificate.notBefore) + " ~ " +
         formatInstant(c.certificate.notAfter) + ")";
}

std::string idShown(const VerificationFacts& v) {
  if (v.defaultSm2Id) return v.sm2Id + " (默认)";
  return v.sm2Id.empty() ? "(空标识)" : quote(v.sm2Id);
}

void printLink(std::string& out, const VerificationFacts& v, const PathLink& link, size_t number) {
  const CertificateFacts& subject = v.path[link.subject];
  const CertificateFacts& issuer = v.path[link.issuer];
  const bool self = link.subject == link.issuer;
  out += "\n链接 " + std::to_string(number) + ": " + subjectOf(subject) + "\n";
  out += self ? "  由: 自身 (自签名)\n" : "  由: " + subjectOf(issuer) + "\n";
  const std::string algorithm = signatureAlgorithmName(subject.certificate).value_or(subject.certificate.signatureAlgorithmOid);
  std::string result = link.signatureValid ? "通过" : link.signatureSupported ? "未通过" : "无法验证 (不支持的签名算法)";
  out += "  签名 (" + algorithm + "): " + result + "\n";
  const bool withDefault = link.validWithDefaultId.value_or(false);
  if (!link.signatureValid && (withDefault || link.validWithEmptyId.value_or(false))) {
    const std::string other = withDefault && v.sm2Id != "1234567812345678" ? "默认标识 1234567812345678" : "空标识";
    out += "  提示: 使用 SM2 标识 " + idShown(v) + " 验证失败，但使用" + other + "验证通过，请用 --sm2-id 指定签名时的标识\n";
  }
  out += "  颁发者名称与证书的颁发者字段一致: " + yesNo(link.issuerNameMatches) + "\n";
  std::string ca = yesNo(link.issuerIsCA);
  if (link.issuerMaySignCertificates) ca += "，密钥用法" + std::string(*link.issuerMaySignCertificates ? "含" : "不含") + " keyCertSign";
  else ca += "，无密钥用法扩展";
  out += "  颁发者是 CA (基本约束): " + ca + "\n";
  out += "  证书有效期: " + validityLine(subject) + "\n";
}

}  // namespace

void printCertVerifyText(std::string& out, const Findings& findings, OutputForm) {
  if (!findings.verification) {
    printErrorLine(out, findings);
    return;
  }
  const VerificationFacts& v = *findings.verification;
  printPathLine(out, "证书文件", v.certificateFile);
  printPathLine(out, "颁发者文件", v.issuerFile);
  out += "颁发者文件中的证书: " + std::to_string(v.issuerFileCertificates) + " 张" +
         (v.issuerFileCut ? " (已达上限，文件中其余的证书未读)" : "") + "\n";
  out += "SM2 标识: " + idShown(v) + "\n";
  for (size_t i = 0; i < v.links.size(); ++i) printLink(out, v, v.links[i], i + 1);
  // The validity of the last certificate, which no link shows: where the path
  // ends without a link of its own.
  const CertificateFacts& last = v.path.back();
  if (v.end == PathEnd::partial || v.end == PathEnd::issuerNotFound) {
    out += std::string(v.end == PathEnd::partial ? "\n路径末端: " : "\n证书: ") + subjectOf(last) + "\n";
    out += "  证书有效期: " + validityLine(last) + "\n";
  }
  if (findings.error) {
    out += "\n";
    printErrorLine(out, findings);
    return;
  }
  out += "\n结论: ";
  const size_t failing = v.links.empty() ? 0 : v.links.size();
  switch (v.end) {
    case PathEnd::selfSigned:
      out += "验证通过，路径上的 " + std::to_string(v.links.size()) + " 个签名均有效；路径止于自签名证书 " + subjectOf(last) +
             "（tavrik 没有信任库，不判断该根证书是否可信）\n";
      break;
    case PathEnd::partial:
      out += "验证通过，路径上的 " + std::to_string(v.links.size()) + " 个签名均有效；路径止于 " + subjectOf(last) +
             "，它不是自签名证书，颁发者文件中也没有它的颁发者\n";
      break;
    case PathEnd::issuerNotFound:
      out += "验证失败，颁发者文件中没有名称为 " + escapeControlsAndBidi(displayString(last.certificate.issuer)) + " 的证书\n";
      break;
    case PathEnd::failedSignature:
      out += "验证失败，链接 " + std::to_string(failing) + " (" + subjectOf(v.path[v.links.back().subject]) + ") 的签名" +
             (v.links.back().signatureSupported ? "无效" : "无法验证") + "\n";
      break;
    case PathEnd::loop: out += "验证失败，路径出现循环\n"; break;
    case PathEnd::tooLong: out += "验证失败，路径超过 " + std::to_string(kMaxPathLength) + " 个链接\n"; break;
  }
  printErrorLine(out, findings);
}
