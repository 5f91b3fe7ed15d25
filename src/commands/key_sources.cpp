/*
 * Turns the options into key material or into one private key. A file is read and recognised once,
 * and openWithPassword may then run the opener twice over the same recognised content.
 * privateKeyOf takes the hex scalar when there is one and goes to the file otherwise.
 */
#include "commands/key_sources.h"

#include <utility>

#include "commands/passwords.h"
#include "crypto/secure_bytes.h"
#include "os/files.h"
#include "text/hex.h"

Result<KeyMaterial> keyMaterialOfFile(const std::string& path, const Options& options) {
  auto file = readInputFile(path);
  if (!file) return fail(std::move(file.error()));
  const RecognisedFile recognised = recogniseFile(std::move(*file));
  // nullopt is the absent password, which the opener can tell apart from an empty one.
  const std::optional<std::string> firstGuess =
      triesDefaultPassword(recognised.kind) ? std::optional(options.password) : std::nullopt;
  return openWithPassword<KeyMaterial>(options, firstGuess, [&](const std::optional<std::string>& password) {
    return openKeyMaterial(recognised, password);
  });
}

Result<ECPrivateKey> privateKeyOf(const Options& options) {
  if (!options.keyHex.empty()) {
    auto bytes = hexDecode<SecureBytes>(options.keyHex);
    if (!bytes) return fail(wrap("无效的十六进制私钥", bytes.error()));
    return privateKeyFromScalar(Curve::SM2, BigInt::fromUnsigned(*bytes));
  }
  auto material = keyMaterialOfFile(options.filePath, options);
  if (!material) return fail(std::move(material.error()));
  if (!material->privateKey) {
    return fail("文件中没有私钥: " + std::string(materialKindName(material->kind)), ErrorKind::wrongKeyType);
  }
  return std::move(*material->privateKey);
}
