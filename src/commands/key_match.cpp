// key-match: whether a private key belongs to a certificate.
#include <variant>

#include "commands/commands.h"
#include "commands/key_sources.h"
#include "os/clock.h"
#include "x509/certificate.h"

Findings cmdKeyMatch(const Options& options) {
  Findings f = findingsOfFile(options);
  f.keyFromHex = !options.keyHex.empty();
  if (f.keyFromHex) f.file.reset();
  auto key = privateKeyOf(options);
  if (!key) return failed(std::move(f), std::move(key.error()));
  f.publicKey = publicKeyFacts(key->publicKey());
  auto cert = parseCertificate(*options.certPath);
  if (!cert) return failed(std::move(f), wrap("解析证书失败", cert.error()));
  KeyMatchFacts match;
  match.certificateFile = *options.certPath;
  if (const auto* ec = std::get_if<ECPublicKey>(&cert->publicKey)) {
    match.certificateKey = publicKeyFacts(*ec);
    match.matches = *ec == key->publicKey();
  }
  f.certificate = certificateFacts(std::move(*cert), secondsSinceEpoch(), digestsForOutput(options));
  f.negative = !match.matches;
  f.keyMatch = std::move(match);
  return f;
}
