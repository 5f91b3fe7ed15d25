/*
 * Writes the text of a certificate path check: the inputs and settings, a block for each link, a
 * block for a last certificate that no link shows, and the verdict. Links and failures refer to
 * certificates by index into the path, so the helpers take the whole set of facts along with the
 * item they describe. The full verdict and the signatures-only one share the wording for how a
 * path ended and what stopped it. An error in the findings takes the place of the verdict, after
 * the links found so far.
 */
#include "display/algorithm_names.h"
#include "display/certificate_text.h"
#include "display/command_text.h"
#include "display/names.h"
#include "text/quote.h"

namespace {

std::string yesNo(bool b) { return b ? "是" : "否"; }

// Subject names come from the certificate file, so control and bidirectional characters are
// escaped before they can break or reorder the lines around them.
std::string subjectOf(const CertificateFacts& c) { return escapeControlsAndBidi(displayString(c.certificate.subject)); }

std::string validityLine(const CertificateFacts& c) {
  return formatValidityState(c) + " (" + formatInstant(c.certificate.notBefore) + " ~ " +
         formatInstant(c.certificate.notAfter) + ")";
}

// The flag is tested before the text: the default identifier gets its suffix only when none was
// given, and the same text given explicitly is quoted like any other. An empty one gets a
// placeholder, because it would otherwise be hard to see.
std::string idShown(const VerificationFacts& v) {
  if (v.defaultSm2Id) return v.sm2Id + " (默认)";
  return v.sm2Id.empty() ? "(空标识)" : quote(v.sm2Id);
}

void printLink(std::string& out, const VerificationFacts& v, const PathLink& link, size_t number) {
  const CertificateFacts& subject = v.path[link.subject];
  const CertificateFacts& issuer = v.path[link.issuer];
  // Self-signed means that subject and issuer are the same entry of the path. Two different
  // certificates with equal subject DER are self-issued instead, and the issuer line says so.
  const bool self = link.subject == link.issuer;
  out += "\n环节 " + std::to_string(number) + ": " + subjectOf(subject) + "\n";
  const bool selfIssued = subject.certificate.subjectDer == issuer.certificate.subjectDer;
  if (self) out += "  由: 自身 (自签名)\n";
  else out += "  由: " + subjectOf(issuer) + (selfIssued ? " (同名的另一张证书: 自颁发)" : "") + "\n";
  const std::string algorithm = signatureAlgorithmName(subject.certificate).value_or(subject.certificate.signatureAlgorithmOid);
  // Validity is tested first, then support, so a scheme the program cannot check reads as
  // unverifiable and not as a failed signature.
  std::string result = link.signatureValid ? "通过" : link.signatureSupported ? "未通过" : "无法验证 (不支持的签名算法)";
  out += "  签名 (" + algorithm + "): " + result + "\n";
  // An absent result means the second check was not made, and counts here as not verifying.
  const bool withDefault = link.validWithDefaultId.value_or(false);
  if (!link.signatureValid && (withDefault || link.validWithEmptyId.value_or(false))) {
    // The default identifier is suggested ahead of the empty one, unless it is the identifier
    // already in use, which would be no help as a hint.
    const std::string other = withDefault && v.sm2Id != "1234567812345678" ? "默认标识 1234567812345678" : "空标识";
    out += "  提示: 使用 SM2 标识 " + idShown(v) + " 验证失败，但使用" + other + "验证通过，请用 --sm2-id 指定签名时的标识\n";
  } else if (!link.signatureValid && link.validWithDefaultId && link.validWithEmptyId) {
    // Checked again with both and still failing: the signer may have used
    // an identifier of its own.
    out += "  提示: 用默认标识和空标识也验证不通过；若签名方用了其他 SM2 标识，请用 --sm2-id 指定\n";
  }
  out += "  颁发者名称与证书的颁发者字段一致: " + yesNo(link.issuerNameMatches) + "\n";
  std::string ca = yesNo(link.issuerIsCA);
  if (!link.issuerHasBasicConstraints) ca += " (无基本约束扩展)";
  // The optional has three states: absent means the issuer has no key usage extension, while a
  // present value says whether keyCertSign is in it.
  if (link.issuerMaySignCertificates) ca += "，密钥用法" + std::string(*link.issuerMaySignCertificates ? "含" : "不含") + " keyCertSign";
  else ca += "，无密钥用法扩展";
  // A self-signed certificate is checked as an issuer on the link it signs
  // below, if any: its own link issues nothing else.
  if (self && (!link.issuerIsCA || link.issuerMaySignCertificates == false)) ca += " (自签名证书只签发自身，不作颁发者检查)";
  out += "  颁发者是 CA (基本约束): " + ca + "\n";
  // The limit is shown beside the count it bounds: a limit of 0 with 1 intermediate below is what
  // the path length check reports as a failure.
  if (!self && link.issuerPathLength) {
    out += "  颁发者的路径长度约束: " + std::to_string(*link.issuerPathLength) + " (其下非自颁发的中间证书: " +
           std::to_string(link.intermediatesBelow) + " 张)\n";
  }
  out += "  证书有效期: " + validityLine(subject) + "\n";
}

// What one failed check says, after the name of its link.
std::string failureText(const VerificationFacts& v, const PathFailure& failure) {
  // For the issuer checks this entry must be the issuer, since its name goes into the text; for
  // the validity checks it is the certificate whose dates are shown.
  const CertificateFacts& c = v.path[failure.certificate];
  switch (failure.check) {
    case PathCheck::signature: {
      // The link is read without a test, so a signature failure must carry one, as must the basic
      // constraints and path length failures below. The validity checks do not use it, which lets
      // them serve a last certificate without a link.
      const PathLink& link = v.links[*failure.link];
      return link.signatureSupported ? "签名无效" : "签名无法验证 (不支持的签名算法)";
    }
    case PathCheck::expired: return "证书已过期 (有效期结束于 " + formatInstant(c.certificate.notAfter) + ")";
    case PathCheck::notYetValid: return "证书尚未生效 (有效期开始于 " + formatInstant(c.certificate.notBefore) + ")";
    case PathCheck::issuerNotCA: {
      const PathLink& link = v.links[*failure.link];
      return "颁发者 " + subjectOf(c) + " 不是 CA (" + (link.issuerHasBasicConstraints ? "基本约束 cA 为假" : "没有基本约束扩展") + ")";
    }
    case PathCheck::issuerKeyUsage: return "颁发者 " + subjectOf(c) + " 的密钥用法不含 keyCertSign";
    case PathCheck::pathLength: {
      const PathLink& link = v.links[*failure.link];
      return "颁发者 " + subjectOf(c) + " 的路径长度约束为 " + std::to_string(link.issuerPathLength.value_or(0)) +
             "，其下却有 " + std::to_string(link.intermediatesBelow) + " 张非自颁发的中间证书";
    }
  }
  return "";
}

// Where a path that passed ends.
std::string endText(const VerificationFacts& v) {
  // Needs a path with at least one certificate. Any end other than self-signed gets the partial
  // wording, so this is called only once the path has verified.
  const std::string last = subjectOf(v.path.back());
  if (v.end == PathEnd::selfSigned) return "路径止于自签名证书 " + last + "（tavrik 没有信任库，不判断该根证书是否可信）";
  return "路径止于 " + last + "，它不是自签名证书，颁发者文件中也没有它的颁发者";
}

// What keeps the path from being built, if anything does, after "路径: ".
std::string pathProblem(const VerificationFacts& v) {
  // An empty result means that the way the path ended adds nothing to report; the full verdict
  // relies on this for its count and its last line.
  switch (v.end) {
    case PathEnd::issuerNotFound:
      return "颁发者文件中没有名称为 " + escapeControlsAndBidi(displayString(v.path.back().certificate.issuer)) + " 的证书";
    case PathEnd::loop: return "出现循环，" + subjectOf(v.path.back()) + " 的颁发者已在路径上";
    case PathEnd::tooLong: return "超过 " + std::to_string(kMaxPathLength) + " 个环节";
    case PathEnd::selfSigned:
    case PathEnd::partial:
    case PathEnd::failedSignature: break;  // no problem of its own, or the link's signature
  }
  return "";
}

// The verdict of path validation: one line, then each check that failed.
void printConclusion(std::string& out, const VerificationFacts& v) {
  if (v.verified) {
    out += "结论: 验证通过，路径上的 " + std::to_string(v.links.size()) +
           " 个环节均通过检查（签名、有效期、CA 约束、路径长度）；" + endText(v) + "\n";
    return;
  }
  const std::string problem = pathProblem(v);
  // The count must match the lines printed below: two failed checks on a path that loops give 2 +
  // 1 = 3.
  const size_t count = v.failures.size() + (problem.empty() ? 0 : 1);
  out += "结论: 验证失败，有 " + std::to_string(count) + " 项未通过:\n";
  for (const PathFailure& failure : v.failures) {
    // A link's failure is placed by the link's subject, because the failure's own certificate may
    // be the issuer. Without a link, that certificate is the one to name.
    const std::string subject = subjectOf(v.path[failure.link ? v.links[*failure.link].subject : failure.certificate]);
    // Links are stored from 0 but numbered from 1, as in the link blocks, so index 0 reads as 环节
    // 1.
    const std::string where = failure.link                  ? "环节 " + std::to_string(*failure.link + 1)
                              : v.end == PathEnd::partial ? "路径末端"
                                                          : "证书";
    out += "  " + where + " (" + subject + "): " + failureText(v, failure) + "\n";
  }
  if (!problem.empty()) out += "  路径: " + problem + "\n";
}

// The verdict of the signatures alone (--signatures-only).
void printSignaturesConclusion(std::string& out, const VerificationFacts& v) {
  constexpr std::string_view kOnly = "（--signatures-only: 只检查了签名，未检查有效期、CA 约束和路径长度）";
  out += "结论: ";
  if (v.verified) {
    out += "签名验证通过，路径上的 " + std::to_string(v.links.size()) + " 个签名均有效" + std::string(kOnly) + "；" + endText(v) + "\n";
    return;
  }
  out += "签名验证失败，";
  if (v.end == PathEnd::failedSignature) {
    // The path stops at the first signature that does not verify, so the failing link is the last
    // one and its number equals the link count.
    const PathLink& link = v.links.back();
    out += "环节 " + std::to_string(v.links.size()) + " (" + subjectOf(v.path[link.subject]) + ") 的签名" +
           (link.signatureSupported ? "无效" : "无法验证");
  } else {
    // The text for a missing issuer has a subject of its own; those for a loop or an overlong path
    // need the word for path in front.
    out += (v.end == PathEnd::issuerNotFound ? "" : "路径") + pathProblem(v);
  }
  out += std::string(kOnly) + "\n";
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
  out += "检查时间: " + (v.checkedAtGiven ? formatInstant(v.checkedAt) + " (--at)" : std::string("当前时间")) + "\n";
  if (v.signaturesOnly) out += "检查范围: 只检查签名 (--signatures-only)\n";
  for (size_t i = 0; i < v.links.size(); ++i) printLink(out, v, v.links[i], i + 1);
  // The validity of the last certificate, which no link shows: where the path
  // ends without a link of its own.
  const CertificateFacts& last = v.path.back();
  if (v.end == PathEnd::partial || v.end == PathEnd::issuerNotFound) {
    out += std::string(v.end == PathEnd::partial ? "\n路径末端: " : "\n证书: ") + subjectOf(last) + "\n";
    out += "  证书有效期: " + validityLine(last) + "\n";
  }
  // An error leaves no verdict to give, so the report ends with it and prints no conclusion.
  if (findings.error) {
    out += "\n";
    printErrorLine(out, findings);
    return;
  }
  out += "\n";
  if (v.signaturesOnly) printSignaturesConclusion(out, v);
  else printConclusion(out, v);
  printErrorLine(out, findings);
}
