// The text of keygen and csr (their output bytes), of a certification
// request as show reports it, and of a PKCS#7 bundle's own lines.
#include "der/oids.h"
#include "der/pem.h"
#include "display/algorithm_names.h"
#include "display/certificate_text.h"
#include "display/command_text.h"
#include "display/names.h"
#include "text/hex.h"
#include "text/quote.h"

namespace {

// The value is written as it stands, so text taken from the request has to be escaped by the
// caller, as the subject is.
void line(std::string& out, std::string_view label, std::string_view value) {
  out += label;
  out += ": ";
  out += value;
  out += '\n';
}

// A missing name and an empty one count alike and leave the bare OID; otherwise the result reads
// "name (oid)".
std::string withOid(const std::optional<std::string>& name, std::string_view oid) {
  if (!name || name->empty()) return std::string(oid);
  return *name + " (" + std::string(oid) + ")";
}

// An empty result means the type has no name here, and printRequestText then shows the OID alone.
std::string_view attributeName(std::string_view oid) {
  if (oid == oids::kChallengePassword) return "challengePassword";
  if (oid == oids::kExtensionRequest) return "extensionRequest";
  return {};
}

// The identifier's words: the default one named so, the empty one, others
// quoted with their controls escaped.
std::string idWords(const RequestFacts& r) {
  // Tested before the default flag, since quoting an empty identifier would show only a pair of
  // quotes.
  if (r.sm2Id.empty()) return "空";
  std::string words = escapeControlsAndBidi(quote(r.sm2Id));
  if (r.defaultSm2Id) words += " (默认)";
  return words;
}

// The SM2 identifier is named only for SM2 with SM3, because it goes into the hash that is signed
// and the verdict depends on it. An unsupported algorithm leaves the switch and takes the last
// return.
std::string signatureWords(const RequestFacts& r) {
  const bool sm2 = r.request.signatureAlgorithm == SignatureAlgorithmId::SM2WithSM3;
  switch (r.signature) {
    case SignatureCheck::valid:
      return sm2 ? "有效 (用请求中的公钥验证，SM2 标识: " + idWords(r) + ")" : "有效 (用请求中的公钥验证)";
    case SignatureCheck::invalid: {
      std::string words = sm2 ? "无效 (用请求中的公钥验证，SM2 标识: " + idWords(r) + ")" : "无效 (用请求中的公钥验证)";
      // The two hints are independent, so both can follow the verdict. Each needs its value to be
      // true.
      if (r.validWithDefaultId == true) words += "；用默认标识 1234567812345678 可以验证";
      if (r.validWithEmptyId == true) words += "；用空标识可以验证 (--sm2-id \"\")";
      return words;
    }
    case SignatureCheck::unsupported: break;
  }
  return "未验证 (tavrik 不验证这种签名算法)";
}

void printRequestKey(std::string& out, const RequestFacts& r, OutputForm form) {
  const CertificationRequest& q = r.request;
  line(out, "公钥算法", withOid(publicKeyAlgorithmName(q.publicKeyAlgorithm, q.publicKey), q.publicKeyAlgorithmOid));
  // Without curve facts the parsed key decides what can be said: the modulus size for RSA, the
  // size of p for DSA, the key bytes for Ed25519, and a note for the rest. The curve lines below
  // need r.publicKey, hence the early return.
  if (!r.publicKey) {
    // Other keys by their size, as cert-info gives it.
    if (const auto* rsa = std::get_if<RSAPublicKey>(&q.publicKey)) {
      line(out, "公钥长度", std::to_string(rsa->n.bitLength()) + " 位");
    } else if (const auto* dsa = std::get_if<DSAPublicKey>(&q.publicKey)) {
      line(out, "公钥长度", std::to_string(dsa->p.bitLength()) + " 位");
    } else if (const auto* ed = std::get_if<Ed25519PublicKey>(&q.publicKey)) {
      line(out, "公钥 (十六进制)", hexEncode(ed->key, form != OutputForm::raw));
    } else {
      out += "公钥: (算法未知，未解析)\n";
    }
    return;
  }
  const ECPublicKey& k = r.publicKey->key;
  line(out, "公钥曲线", std::string(curveName(k.curve)) + " (" + std::string(curveOid(k.curve)) + ")");
  formatOutput(out, "公钥(04||X||Y)", uncompressedPoint(k, fieldWidth(k.curve)), form);
  // The same block that printSM2PublicKey adds, written here because that function would also
  // print a section heading.
  if (form == OutputForm::pem && r.publicKey->subjectPublicKeyInfo) {
    out += "PEM:\n" + pemEncode("PUBLIC KEY", *r.publicKey->subjectPublicKeyInfo);
  }
}

}  // namespace

void printKeygenText(std::string& out, const Findings& findings, OutputForm) {
  // The bytes are copied unchanged, with no label or line feed added. The output form is unused.
  if (findings.generated) out.append(findings.generated->bytes.begin(), findings.generated->bytes.end());
  printErrorLine(out, findings);
}

void printCsrText(std::string& out, const Findings& findings, OutputForm) {
  if (findings.request) {
    const std::vector<uint8_t>& der = findings.request->request.der;
    // DER is binary and may contain zero bytes; appending by iterators keeps them, where a C
    // string would end at the first.
    if (findings.request->derOutput) out.append(der.begin(), der.end());
    else out += pemEncode("CERTIFICATE REQUEST", der);
  }
  printErrorLine(out, findings);
}

// Writes nothing unless an export is present and flagged, so it can be called for other findings
// too.
void printDataNote(std::string& out, const Findings& findings) {
  if (findings.exported && findings.exported->weakPasswordProtection) {
    out += "注意: .sm2 容器的密码保护没有盐，也没有迭代次数 (密钥即 SM3(密码))，远弱于 pkcs8-encrypted 和 pfx: "
           "请用长而随机的密码，并像保管私钥一样保管这个文件\n";
  }
}

// findings.request must be set, as it is dereferenced without a test; the file may be absent. No
// error line is written here.
void printRequestText(std::string& out, const Findings& findings, OutputForm form) {
  if (findings.file) printFileLine(out, *findings.file);
  const RequestFacts& r = *findings.request;
  const CertificationRequest& q = r.request;
  std::string text;
  line(text, "版本", "v1");
  line(text, "主题", escapeControlsAndBidi(displayString(q.subject)));
  printRequestKey(text, r, form);
  line(text, "签名算法", withOid(signatureAlgorithmName(q.signatureAlgorithm, q.signatureAlgorithmOid), q.signatureAlgorithmOid));
  line(text, "签名", signatureWords(r));
  if (q.requestedExtensions.empty()) {
    text += "请求的扩展: (无)\n";
  } else {
    printExtensionList(text, "请求的扩展", q.requestedExtensions, form);
  }
  // The extension request has its own section above, so it is left out of the count: a request
  // with extensionRequest and challengePassword gives 1.
  size_t others = 0;
  for (const auto& a : q.attributes) others += a.type == oids::kExtensionRequest ? 0 : 1;
  if (others > 0) {
    text += "其他属性 (" + std::to_string(others) + " 项):\n";
    for (const auto& a : q.attributes) {
      if (a.type == oids::kExtensionRequest) continue;
      const std::string_view name = attributeName(a.type);
      // Only the number of values is printed, so the text of a challengePassword does not appear
      // in the report.
      text += "  " + (name.empty() ? a.type : std::string(name) + " (" + a.type + ")") + ": " +
              std::to_string(a.values.size()) + " 个值\n";
    }
  }
  // The path line went straight to out, so it is not subject to this cut.
  cutLongLines(text);
  out += text;
}

void printBundleLines(std::string& out, const BundleFacts& bundle) {
  out += bundle.gmt0010 ? "证书包: GM/T 0010 SignedData (1.2.156.10197.6.1.4.2.2)\n"
                        : "证书包: PKCS#7 SignedData (1.2.840.113549.1.7.2)\n";
  // Revocation lists and signers are only counted, and a bundle with neither gives just the line
  // above.
  if (bundle.crls > 0) out += "(另有 " + std::to_string(bundle.crls) + " 个证书吊销列表 (CRL)，未显示)\n";
  if (bundle.signers > 0) out += "(另有 " + std::to_string(bundle.signers) + " 个签名者 (SignerInfo)，未验证)\n";
}
