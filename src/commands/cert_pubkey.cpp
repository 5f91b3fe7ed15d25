// cert-pubkey: a certificate file's names, validity and elliptic-curve key.
#include <variant>

#include "commands/commands.h"
#include "os/clock.h"
#include "x509/certificate.h"

// Stores the certificate's facts in the findings before testing its key, so a certificate whose
// key is not elliptic-curve fails with those facts already filled in.
Findings cmdCertPubKey(const Options& options) {
  Findings f = findingsOfFile(options);
  if (options.filePath.empty()) return failed(std::move(f), missingOption("请指定证书文件路径 (-f)"));
  auto cert = parseCertificate(options.filePath);
  if (!cert) return failed(std::move(f), wrap("解析证书失败", cert.error()));
  f.certificate = certificateFacts(std::move(*cert), secondsSinceEpoch());
  const CertificatePublicKey& key = f.certificate->certificate.publicKey;
  // Null when the variant holds another key type; otherwise it points into f.certificate, so it is
  // valid only while that stays unchanged.
  const auto* ec = std::get_if<ECPublicKey>(&key);
  if (ec == nullptr) {
    return failed(std::move(f), Error{"证书中的公钥不是SM2/ECDSA类型: " + std::string(publicKeyTypeName(key)),
                                      ErrorKind::wrongKeyType});
  }
  f.publicKey = publicKeyFacts(*ec);
  return f;
}
