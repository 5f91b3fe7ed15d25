// show: recognises a file (or a hex text) by its content and gives the report
// of the command for its kind.
#include "commands/commands.h"
#include "commands/key_sources.h"
#include "os/clock.h"

// One Findings is filled along one of two paths. Kinds with a report of their own return from
// inside the switch. The rest reach the code after it, which goes by what the material holds and
// not by its kind.
Findings cmdShow(const Options& options) {
  Findings f = findingsOfKeyInput(options);
  // The recognised kind is written straight into f, so a failure can still report it.
  auto material = openInput(options, &f.material);
  if (!material) return failed(std::move(f), std::move(material.error()));
  f.sm2SignOid = material->sm2SignOid;
  // Read once, so that the certificates of a bundle are judged against the same instant.
  const int64_t now = secondsSinceEpoch();
  switch (material->kind) {
    case MaterialKind::pkcs12: return pfxFindings(std::move(f), std::move(*material->pkcs12));
    case MaterialKind::certificate:
    case MaterialKind::certificateBundle:
    case MaterialKind::pkcs7Bundle:
      for (auto& c : material->certificates) f.certificates.push_back(certificateFacts(std::move(c), now));
      f.moreCertificates = material->moreCertificates;
      if (material->bundle) f.bundle = bundleFacts(*material->bundle);
      return f;
    case MaterialKind::certificationRequest:
      f.request = requestFacts(std::move(*material->request), options.sm2Id);
      return f;
    case MaterialKind::envelopedKey: {
      EnvelopeFacts e;
      e.symmetricAlgorithm = material->envelope->symmetricAlgorithm;
      e.publicKey = publicKeyFacts(material->envelope->publicKey);
      e.signingKeyFile = options.keyPath;
      // Without a key in the material, e.opened stays unset and the envelope is reported unopened.
      if (!material->keys.empty()) e.opened = privateKeyFacts(material->keys.front().key);
      f.envelope = std::move(e);
      return f;
    }
    default: break;
  }
  if (!material->certificates.empty()) f.certificate = certificateFacts(std::move(material->certificates.front()), now);
  if (!material->keys.empty()) {
    PrivateKeyFacts key = privateKeyFacts(material->keys.front().key);
    // Copied out before the move on the next line empties key.
    f.publicKey = key.publicKey;
    f.privateKey = std::move(key);
  } else if (material->publicKey) {
    f.publicKey = publicKeyFacts(*material->publicKey);
  }
  return f;
}
