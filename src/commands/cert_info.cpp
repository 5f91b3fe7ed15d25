// cert-info: every fact of a certificate, or of each certificate of a bundle.
#include "commands/commands.h"
#include "commands/error_texts.h"
#include "der/pem.h"
#include "keys/pkcs7.h"
#include "keys/recognise.h"
#include "os/clock.h"
#include "os/files.h"

namespace {

// The certificates of a bundle, decoded as those of a PEM bundle are.
Findings bundleCertificates(Findings f, Bytes der, int64_t now) {
  auto bundle = readCertificateBundle(der);
  if (!bundle) return failed(std::move(f), wrap("解析证书包失败", bundle.error()));
  auto certificates = decodeBundleCertificates(*bundle);
  if (!certificates) return failed(std::move(f), std::move(certificates.error()));
  for (auto& c : *certificates) f.certificates.push_back(certificateFacts(std::move(c), now));
  f.moreCertificates = bundle->moreCertificates;
  f.bundle = bundleFacts(*bundle);
  if (f.certificates.empty()) return failed(std::move(f), Error{"证书包中没有证书", ErrorKind::notFound});
  return f;
}

}  // namespace

Findings cmdCertInfo(const Options& options) {
  Findings f = findingsOfFile(options);
  auto file = readInputFile(options.filePath);
  if (!file) return failed(std::move(f), wrap("解析证书失败", file.error()));
  const int64_t now = secondsSinceEpoch();
  // Several PEM blocks: each certificate among them, in order.
  PemBlocks blocks = pemBlocks(*file, kMaxBundleItems);
  if (blocks.blocks.size() >= 2) {
    size_t number = 0;
    for (const auto& block : blocks.blocks) {
      ++number;
      if (recogniseDer(block.body) != MaterialKind::certificate) {
        ++f.skippedBlocks;
        continue;
      }
      auto cert = decodeCertificate(block.body, NameReading::lenient);
      if (!cert) {
        return failed(std::move(f), wrap("解析证书失败: 第 " + std::to_string(number) + " 个 PEM 块", cert.error()));
      }
      f.certificates.push_back(certificateFacts(std::move(*cert), now));
    }
    f.moreCertificates = blocks.more;
    if (!f.certificates.empty()) return f;
    f.skippedBlocks = 0;
  }
  const SecureBytes der = decodeFile(std::move(*file), false).der;
  // A PKCS#7 or GM/T 0010 bundle: each of its certificates, in order.
  if (hasBundleShape(der)) return bundleCertificates(std::move(f), der, now);
  // One certificate, read as cert-pubkey reads it.
  auto cert = decodeCertificate(der, NameReading::lenient);
  if (!cert) {
    // A file of another kind: say what it is (read again: the recogniser
    // takes its PEM, base64 or DER form itself).
    auto again = readInputFile(options.filePath);
    const MaterialKind kind = again ? recogniseFile(std::move(*again)).kind : MaterialKind::unknown;
    Error error = wrap("解析证书失败", cert.error());
    if (kind != MaterialKind::certificate) error = explainWrongKind(std::move(error), kind, "证书");
    return failed(std::move(f), std::move(error));
  }
  f.certificates.push_back(certificateFacts(std::move(*cert), now));
  return f;
}
