// cert-pubkey: a certificate file's names, validity and elliptic-curve key.
#include "commands/commands.h"
#include "display/keys.h"
#include "display/names.h"
#include "x509/certificate.h"

int cmdCertPubKey(const Options& options, std::string& out) {
  if (options.filePath.empty()) {
    out += "错误: 请指定证书文件路径 (-f)\n";
    return 1;
  }
  auto cert = parseCertificate(options.filePath);
  if (!cert) {
    out += "错误: 解析证书失败: " + cert.error().message + "\n";
    return 1;
  }
  printFileLine(out, options.filePath);
  out += "证书主题: " + displayString(cert->subject) + "\n";
  out += "证书颁发者: " + displayString(cert->issuer) + "\n";
  out += "有效期: " + formatDate(cert->notBefore) + " ~ " + formatDate(cert->notAfter) + "\n";
  const auto* key = std::get_if<ECPublicKey>(&cert->publicKey);
  if (key == nullptr) {
    out += "错误: 证书中的公钥不是SM2/ECDSA类型: ";
    out += publicKeyTypeName(cert->publicKey);
    out += "\n";
    return 1;
  }
  printSM2PublicKey(out, "证书公钥", *key, outputFormOf(options.outputFormat));
  return 0;
}
