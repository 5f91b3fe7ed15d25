// key-match: whether a private key belongs to a certificate.
#include <variant>

#include "commands/commands.h"
#include "commands/key_sources.h"
#include "display/names.h"
#include "keys/key_certificate.h"
#include "os/clock.h"
#include "x509/certificate.h"

namespace {

// The certificate of the --cert file (any file with certificates, opened
// with --cert-pass or -p): the first that belongs to one of the keys, else
// the first. A file of no kind the program reads gets the certificate
// reader's words.
Result<ParsedCertificate> certificateOfFile(const std::string& path, const Options& options, const KeyMaterial& keys) {
  std::optional<MaterialKind> kind;
  auto material = openFile(path, options, &kind, PasswordFor::cert);
  if (!material && kind == MaterialKind::unknown) return parseCertificate(path, NameReading::lenient);
  if (!material) return fail(std::move(material.error()));
  if (material->certificates.empty()) {
    return fail("文件中没有证书: " + std::string(materialKindName(material->kind)), ErrorKind::notFound);
  }
  for (auto& certificate : material->certificates) {
    for (const HeldKey& held : keys.keys) {
      if (matchKeyCertificate(held.key, certificate) == KeyCertificateMatch::matches) return std::move(certificate);
    }
  }
  return std::move(material->certificates.front());
}

}  // namespace

Findings cmdKeyMatch(const Options& options) {
  Findings f = findingsOfKeyInput(options);
  auto material = openInput(options);
  if (!material) return failed(std::move(f), std::move(material.error()));
  auto indexed = indexedKey(*material, options);
  if (!indexed) return failed(std::move(f), std::move(indexed.error()));
  if (material->keys.empty()) return failed(std::move(f), chooseKey(*material, options).error());
  auto cert = certificateOfFile(*options.certPath, options, *material);
  if (!cert) return failed(std::move(f), wrap("解析证书失败", cert.error()));

  // The key --index names; else the file's key that belongs to the
  // certificate (a dual-certificate file holds two), else its first.
  size_t chosen = indexed->value_or(0);
  if (!*indexed) {
    for (size_t i = 0; i < material->keys.size(); ++i) {
      if (certificateOfKey(material->keys[i].key, {*cert})) {
        chosen = i;
        break;
      }
    }
  }
  const ECPrivateKey& key = material->keys[chosen].key;
  f.publicKey = publicKeyFacts(key.publicKey());
  KeyMatchFacts match;
  match.certificateFile = *options.certPath;
  match.keys = material->keys.size();
  match.keyIndex = chosen;
  match.indexGiven = indexed->has_value();
  match.matches = matchKeyCertificate(key, *cert) == KeyCertificateMatch::matches;
  if (const auto* ec = std::get_if<ECPublicKey>(&cert->publicKey)) match.certificateKey = publicKeyFacts(*ec);
  f.certificate = certificateFacts(std::move(*cert), secondsSinceEpoch());
  f.negative = !match.matches;
  f.keyMatch = std::move(match);
  return f;
}
