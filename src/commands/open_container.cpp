/*
 * Opens an .sm2 container once and fills the findings its commands share, so that they differ only
 * in whether the private key is included.
 */
#include "commands/open_container.h"

#include "keys/sm2_container.h"
#include "os/clock.h"

Findings containerFindings(const Options& options, bool privateKey) {
  Findings f = findingsOfFile(options);
  if (options.filePath.empty()) return failed(std::move(f), missingOption("请指定 .sm2 文件路径 (-f)"));
  auto container = parseSM2File(options.filePath, options.password);
  if (!container) return failed(std::move(f), std::move(container.error()));
  f.certificate = certificateFacts(std::move(container->certificate), secondsSinceEpoch());
  PrivateKeyFacts key = privateKeyFacts(container->key);
  // Copied before the next line may move key away.
  f.publicKey = key.publicKey;
  if (privateKey) f.privateKey = std::move(key);
  return f;
}
