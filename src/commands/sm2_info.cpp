// sm2-info: the full report of a .sm2 container.
#include <chrono>
#include <cstdio>

#include "commands/clock.h"
#include "commands/commands.h"
#include "commands/sm2_report.h"
#include "text/ip_address.h"
#include "display/keys.h"
#include "display/names.h"
#include "keys/sm2_container.h"

namespace {

int64_t systemClock() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

const char* const kRule = "============================================\n";
const char* const kRuleAfterGap = "\n============================================\n";

// year-month-day hour:minute:second in the offset the certificate wrote.
std::string formatDateTime(const DateTime& t) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return buf;
}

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

}  // namespace

void printCertificateLines(std::string& out, const ParsedCertificate& c) {
  out += "主题 (Subject):       " + displayString(c.subject) + "\n";
  out += "颁发者 (Issuer):     " + displayString(c.issuer) + "\n";
  out += "序列号 (SerialNumber): " + c.serialNumber.toDecimal() + "\n";
  out += "签名算法:             " + formatSignatureAlgorithm(c) + "\n";
  out += "公钥算法:             " + formatPublicKeyAlgorithm(c.publicKeyAlgorithm) + "\n";
  out += "有效期开始:           " + formatDateTime(c.notBefore) + "\n";
  out += "有效期结束:           " + formatDateTime(c.notAfter) + "\n";
  bool expired = clockNow() > toUnixSeconds(c.notAfter);
  out += std::string("是否已过期:           ") + (expired ? "true" : "false") + "\n";
  out += std::string("是否为CA证书:         ") + (c.isCA ? "true" : "false") + "\n";
  if (!c.dnsNames.empty()) {
    out += "SAN DNS:              " + bracketed(c.dnsNames, [](const std::string& s) { return s; }) + "\n";
  }
  if (!c.ipAddresses.empty()) {
    out += "SAN IP:               " +
           bracketed(c.ipAddresses, [](const std::vector<uint8_t>& ip) { return formatIPAddress(ip); }) + "\n";
  }
}

ClockFunction clockNow = systemClock;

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
  return name == "ECDSA" ? "SM2 (国密椭圆曲线)" : name;
}

int cmdSM2Info(const Options& options, std::string& out) {
  if (options.filePath.empty()) {
    out += "错误: 请指定 .sm2 文件路径 (-f)\n";
    return 1;
  }
  auto container = parseSM2File(options.filePath, options.password);
  if (!container) {
    out += "错误: " + container.error().message + "\n";
    return 1;
  }
  out += kRule;
  out += "           证书信息 (Certificate Info)        \n";
  out += kRule;
  printCertificateLines(out, container->certificate);

  out += kRuleAfterGap;
  out += "           公钥信息 (Public Key Info)        \n";
  out += kRule;
  printSM2PublicKey(out, "SM2公钥", container->key.publicKey, options.outputFormat);

  out += kRuleAfterGap;
  out += "           私钥信息 (Private Key Info)       \n";
  out += kRule;
  printSM2PrivateKey(out, "SM2私钥", container->key, options.outputFormat);

  out += kRuleAfterGap;
  out += "                 解析完成                    \n";
  out += kRule;
  return 0;
}
