/*
 * Lays out the report on an SM2 container as four banners: certificate, public key, private key
 * and a closing one. The certificate lines are built from small formatters that turn algorithms,
 * dates and lists into text, and the key sections come from the shared key printers. Everything is
 * appended to the caller's string in reading order.
 */
#include "display/sm2_report.h"

#include <cstdio>
#include <vector>

#include "display/names.h"
#include "text/ip_address.h"

namespace {

const char* const kRule = "============================================\n";
// The first banner opens with kRule instead, so the report does not start with a blank line.
const char* const kRuleAfterGap = "\n============================================\n";

// Items are separated by a blank, without quotes: two names give "[a.com b.com]", and an empty
// list would give "[]".
template <class T, class F>
std::string bracketed(const std::vector<T>& items, F&& text) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ' ';
    out += text(items[i]);
  }
  out += ']';
  return out;
}

std::string yesNo(bool b) { return b ? "true" : "false"; }

}  // namespace

std::string formatSignatureAlgorithm(const ParsedCertificate& c) {
  switch (c.signatureAlgorithm) {
    case SignatureAlgorithmId::SM2WithSM3: return "SM2 with SM3 (国密签名)";
    case SignatureAlgorithmId::MD2WithRSA: return "MD2-RSA";
    case SignatureAlgorithmId::Unknown: return c.signatureAlgorithmOid;
    default: return algorithmName(c.signatureAlgorithm);
  }
}

std::string formatPublicKeyAlgorithm(PublicKeyAlgorithmId id) {
  std::string name = algorithmName(id);
  // The test is on the table's name, not on the id, so changing "ECDSA" in algorithmName would
  // silently drop this wording.
  return name == "ECDSA" ? "SM2 (国密椭圆曲线)" : name;
}

std::string formatDateTime(const DateTime& t) {
  char buf[40];
  // Zero padding keeps the usual text at 19 characters, as in 2024-01-05 03:04:09; snprintf cuts a
  // longer one to fit the buffer.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return buf;
}

void printCertificateLines(std::string& out, const CertificateFacts& facts) {
  const ParsedCertificate& c = facts.certificate;
  out += "主题 (Subject):       " + displayString(c.subject) + "\n";
  out += "颁发者 (Issuer):     " + displayString(c.issuer) + "\n";
  out += "序列号 (SerialNumber): " + c.serialNumber.toDecimal() + "\n";
  out += "签名算法:             " + formatSignatureAlgorithm(c) + "\n";
  out += "公钥算法:             " + formatPublicKeyAlgorithm(c.publicKeyAlgorithm) + "\n";
  out += "有效期开始:           " + formatDateTime(c.notBefore) + "\n";
  out += "有效期结束:           " + formatDateTime(c.notAfter) + "\n";
  // The expiry state is taken from the facts as given; no clock is read here.
  out += "是否已过期:           " + yesNo(facts.expired) + "\n";
  out += "是否为CA证书:         " + yesNo(c.isCA) + "\n";
  if (!c.dnsNames.empty()) {
    out += "SAN DNS:              " + bracketed(c.dnsNames, [](const std::string& s) { return s; }) + "\n";
  }
  if (!c.ipAddresses.empty()) {
    out += "SAN IP:               " +
           bracketed(c.ipAddresses, [](const std::vector<uint8_t>& ip) { return formatIPAddress(ip); }) + "\n";
  }
}

void printSM2Report(std::string& out, const CertificateFacts& certificate, const PrivateKeyFacts& key,
                    OutputForm form) {
  out += kRule;
  out += "           证书信息 (Certificate Info)        \n";
  out += kRule;
  printCertificateLines(out, certificate);

  out += kRuleAfterGap;
  out += "           公钥信息 (Public Key Info)        \n";
  out += kRule;
  printSM2PublicKey(out, "SM2公钥", key.publicKey, form);

  out += kRuleAfterGap;
  out += "           私钥信息 (Private Key Info)       \n";
  out += kRule;
  // This prints the public key section a second time, after the scalar, under the label "SM2私钥
  // 对应公钥".
  printSM2PrivateKey(out, "SM2私钥", key, form);

  out += kRuleAfterGap;
  out += "                 解析完成                    \n";
  out += kRule;
}
