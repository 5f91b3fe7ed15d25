// show: recognises a file (or a hex text) by its content and gives the report
// of the command for its kind.
#include "commands/commands.h"
#include "commands/key_sources.h"
#include "commands/passwords.h"
#include "keys/public_key_input.h"
#include "os/clock.h"
#include "os/files.h"

namespace {

// -k: a private scalar as derive-pubkey takes it, or a public key in hex.
Findings showHex(const Options& options) {
  Findings f;
  f.keyFromHex = true;
  switch (classifyKeyHex(options.keyHex)) {
    case KeyHexKind::publicKey: {
      auto key = readPublicKeyHex(options.keyHex);
      if (!key) return failed(std::move(f), wrap("无效的十六进制公钥", key.error()));
      f.hexKind = "public-key";
      f.publicKey = publicKeyFacts(*key);
      return f;
    }
    case KeyHexKind::privateScalar: {
      auto scalar = readScalarHex(options.keyHex);
      if (!scalar) return failed(std::move(f), wrap("无效的十六进制私钥", scalar.error()));
      f.hexKind = "private-key";
      auto made = privateKeyFromScalar(Curve::SM2, BigInt::fromUnsigned(*scalar));
      if (!made) return failed(std::move(f), wrap("无效的十六进制私钥", made.error()));
      PrivateKeyFacts key = privateKeyFacts(*made);
      f.publicKey = key.publicKey;
      f.privateKey = std::move(key);
      return f;
    }
    case KeyHexKind::invalid: break;
  }
  auto digits = normaliseHexText(options.keyHex);
  return failed(std::move(f), wrap("无效的十六进制密钥", digits ? Error{"hex: not a key", ErrorKind::invalidArgument} : digits.error()));
}

// An envelope: its enclosed public key, and the pair once --key opens it.
Result<EnvelopeFacts> envelopeFacts(const EnvelopedKey& envelope, const Options& options) {
  EnvelopeFacts e;
  e.symmetricAlgorithm = envelope.symmetricAlgorithm;
  e.publicKey = publicKeyFacts(envelope.publicKey);
  if (!options.keyPath) return e;
  e.signingKeyFile = *options.keyPath;
  auto signing = keyMaterialOfFile(*options.keyPath, options);
  if (!signing) return fail(wrap("读取签名私钥失败", signing.error()));
  if (!signing->privateKey) {
    return fail("签名私钥文件中没有私钥: " + std::string(materialKindName(signing->kind)), ErrorKind::wrongKeyType);
  }
  auto opened = openEnvelopedKey(envelope, *signing->privateKey);
  if (!opened) return fail(wrap("解开数字信封失败", opened.error()));
  e.opened = privateKeyFacts(*opened);
  return e;
}

}  // namespace

Findings cmdShow(const Options& options) {
  if (!options.keyHex.empty()) return showHex(options);
  Findings f = findingsOfFile(options);
  auto file = readInputFile(options.filePath);
  if (!file) return failed(std::move(f), std::move(file.error()));
  const RecognisedFile recognised = recogniseFile(std::move(*file));
  f.material = recognised.kind;
  if (recognised.kind == MaterialKind::unknown) return failed(std::move(f), unrecognisedFile());
  const std::optional<std::string> firstGuess =
      triesDefaultPassword(recognised.kind) ? std::optional(options.password) : std::nullopt;
  auto material = openWithPassword<KeyMaterial>(options, firstGuess, [&](const std::optional<std::string>& password) {
    return openKeyMaterial(recognised, password);
  });
  if (!material) return failed(std::move(f), std::move(material.error()));
  const int64_t now = secondsSinceEpoch();
  switch (recognised.kind) {
    case MaterialKind::pkcs12: return pfxFindings(std::move(f), std::move(*material->pkcs12));
    case MaterialKind::certificate:
    case MaterialKind::certificateBundle:
      for (auto& c : material->certificates) f.certificates.push_back(certificateFacts(std::move(c), now));
      f.moreCertificates = material->moreCertificates;
      return f;
    case MaterialKind::envelopedKey: {
      auto envelope = envelopeFacts(*material->envelope, options);
      if (!envelope) return failed(std::move(f), std::move(envelope.error()));
      f.envelope = std::move(*envelope);
      return f;
    }
    default: break;
  }
  if (!material->certificates.empty()) f.certificate = certificateFacts(std::move(material->certificates.front()), now);
  if (material->privateKey) {
    PrivateKeyFacts key = privateKeyFacts(*material->privateKey);
    f.publicKey = key.publicKey;
    f.privateKey = std::move(key);
  } else if (material->publicKey) {
    f.publicKey = publicKeyFacts(*material->publicKey);
  }
  return f;
}
