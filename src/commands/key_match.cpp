// key-match: whether a private key belongs to a certificate.
#include <variant>

#include "commands/commands.h"
#include "commands/key_sources.h"
#include "keys/key_certificate.h"
#include "os/clock.h"
#include "x509/certificate.h"

Findings cmdKeyMatch(const Options& options) {
  Findings f = findingsOfFile(options);
  f.keyFromHex = !options.keyHex.empty();
  if (f.keyFromHex) f.file.reset();
  auto material = openInput(options);
  if (!material) return failed(std::move(f), std::move(material.error()));
  auto indexed = indexedKey(*material, options);
  if (!indexed) return failed(std::move(f), std::move(indexed.error()));
  if (material->keys.empty()) return failed(std::move(f), chooseKey(*material, options).error());
  auto cert = parseCertificate(*options.certPath, NameReading::lenient);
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
