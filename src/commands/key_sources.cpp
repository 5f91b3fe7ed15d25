/*
 * Turns -k or -f into one KeyMaterial and picks the private key a command works with. openInput
 * reads the typed hex or calls openFile, which recognises the file by content before any password
 * is tried. When the material carries an envelope and --key is given, openEnvelope replaces its
 * keys with the enclosed one. Commands then call indexedKey or chooseKey on the result, so an
 * index counts the keys as they stand after the envelope was opened.
 */
#include "commands/key_sources.h"

#include <utility>
#include <variant>

#include "commands/option_values.h"
#include "commands/passwords.h"
#include "display/names.h"
#include "keys/key_hex.h"
#include "os/files.h"

namespace {

Result<KeyMaterial> hexInput(const std::string& text) {
  auto key = readKeyHex(text);
  if (!key) return fail(std::move(key.error()));
  KeyMaterial m;
  if (auto* privateKey = std::get_if<ECPrivateKey>(&*key)) {
    m.kind = MaterialKind::hexPrivateKey;
    m.keys.push_back(HeldKey{std::move(*privateKey), std::nullopt, std::nullopt});
  } else {
    m.kind = MaterialKind::hexPublicKey;
    m.publicKey = std::get<ECPublicKey>(*key);
  }
  return m;
}

// Tells a typed public key from a file without a usable key. openEnvelope rewrites the start of
// the file wording, so the two must change together.
Error noKey(const KeyMaterial& material) {
  if (material.kind == MaterialKind::hexPublicKey) {
    return Error{"-k 给出的是十六进制公钥，不是私钥", ErrorKind::wrongKeyType};
  }
  std::string words = "文件中没有私钥: " + std::string(materialKindName(material.kind));
  if (material.otherKeys > 0) words += " (其中的私钥不是椭圆曲线密钥)";
  return Error{std::move(words), ErrorKind::wrongKeyType};
}

}  // namespace

Result<KeyMaterial> openFile(const std::string& path, const Options& options, std::optional<MaterialKind>* kind,
                             PasswordFor passwordFor) {
  auto file = readInputFile(path);
  if (!file) return fail(std::move(file.error()));
  const RecognisedFile recognised = recogniseFile(std::move(*file));
  // Set before opening, so a caller knows the kind even when the password is wrong. It stays
  // untouched when the file cannot be read.
  if (kind) *kind = recognised.kind;
  const PasswordView firstGuess =
      triesDefaultPassword(recognised.kind) ? PasswordView(options.password) : PasswordView(std::nullopt);
  // The opener may run twice, with the first guess and then with a typed password; the file is
  // read and recognised only once.
  return openWithPassword<KeyMaterial>(givenPassword(options, passwordFor), firstGuess,
                                       [&](PasswordView password) { return openKeyMaterial(recognised, password); });
}

Result<KeyMaterial> openInput(const Options& options, std::optional<MaterialKind>* kind) {
  if (!options.keyHex.empty()) {
    auto material = hexInput(options.keyHex);
    if (material && kind) *kind = material->kind;
    return material;
  }
  auto material = openFile(options.filePath, options, kind);
  if (!material) return material;
  // --key has no effect on input without an envelope, and an envelope without --key is returned
  // unopened.
  if (material->envelope && options.keyPath) {
    if (auto opened = openEnvelope(*material, *options.keyPath, options); !opened) return fail(std::move(opened.error()));
  }
  return material;
}

Result<void> openEnvelope(KeyMaterial& material, const std::string& signingPath, const Options& options) {
  auto signing = openFile(signingPath, options);
  if (!signing) return fail(wrap("读取签名私钥失败", signing.error()));
  if (signing->keys.empty()) {
    Error none = noKey(*signing);
    // Replaces the leading "文件中" by its byte length: "文件中没有私钥: ..." becomes "签名私钥文件中没有私钥: ...".
    none.message.replace(0, std::string("文件中").size(), "签名私钥文件中");
    return fail(std::move(none));
  }
  std::optional<Error> first;
  for (const HeldKey& held : signing->keys) {
    auto opened = openEnvelopedKey(*material.envelope, held.key);
    if (opened) {
      material.keys = {HeldKey{std::move(*opened), std::nullopt, std::nullopt}};
      return {};
    }
    // Only the first failure is kept for the report. The key list is not empty here, so first is
    // set whenever the loop ends without success.
    if (!first) first = std::move(opened.error());
  }
  return fail(wrap("解开数字信封失败", *first));
}

// Three outcomes: an error, an empty optional when --index was not given, or a zero-based index.
Result<std::optional<size_t>> indexedKey(const KeyMaterial& material, const Options& options) {
  if (!options.index) return std::optional<size_t>();
  auto n = decimalOption("--index", *options.index);
  if (!n) return fail(std::move(n.error()));
  const size_t count = material.keys.size();
  // Checked before the range, which would otherwise be reported as out of 0 keys.
  if (count == 0) return fail(noKey(material));
  if (*n < 1 || *n > count) {
    return fail("--index " + *options.index + " 超出范围: 文件中有 " + std::to_string(count) + " 个私钥",
                ErrorKind::invalidArgument);
  }
  // The option counts from 1, so --index 2 gives 1; the check above rules out 0, which would wrap
  // around.
  return std::optional<size_t>(*n - 1);
}

Result<size_t> chooseKey(const KeyMaterial& material, const Options& options) {
  auto indexed = indexedKey(material, options);
  if (!indexed) return fail(std::move(indexed.error()));
  if (*indexed) return **indexed;
  const size_t count = material.keys.size();
  if (count == 0) return fail(noKey(material));
  // Several keys are never resolved by guessing: with 2 keys the message asks for --index 1 to 2.
  if (count > 1) {
    const std::string n = std::to_string(count);
    return fail("文件中有 " + n + " 个私钥: 请用 --index 选择其中一个 (1 到 " + n + ")", ErrorKind::invalidArgument);
  }
  return size_t{0};
}
