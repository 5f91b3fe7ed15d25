// key-privkey: the SM2 private key of a PKCS#8 key file.
#include "commands/commands.h"
#include "keys/key_file.h"

Findings cmdKeyPrivKey(const Options& options) {
  Findings f = findingsOfFile(options);
  if (options.filePath.empty()) return failed(std::move(f), missingOption("请指定 .key 文件路径 (-f)"));
  auto key = parseKeyFile(options.filePath, options.password);
  if (!key) return failed(std::move(f), std::move(key.error()));
  PrivateKeyFacts facts = privateKeyFacts(*key);
  f.publicKey = facts.publicKey;
  f.privateKey = std::move(facts);
  return f;
}
