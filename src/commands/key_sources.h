// The one way the newer commands take a key or certificate: a key typed in
// hex (-k), or a file of any kind the program reads, recognised by its
// content and opened with the password rules (passwords.h), an envelope
// opened with the signing key of --key; then the one private key of it that
// the command uses.
#pragma once

#include <cstddef>
#include <string>

#include "commands/commands.h"
#include "commands/passwords.h"
#include "keys/key_material.h"

// The input of -k (keys/key_hex.h: kind hexPrivateKey or hexPublicKey) or
// of -f (openFile), its envelope opened when --key names the signing key.
// `kind`, when given, is set to what the input was recognised as as soon as
// that is known, for a report that says it before an error.
Result<KeyMaterial> openInput(const Options& options, std::optional<MaterialKind>* kind = nullptr);

// The file at `path`, recognised and opened with the password given for it
// (passwordFor: -p, or --cert-pass, --issuer-pass), else the first guess of
// its kind; errors as openKeyMaterial gives them, "读取文件失败: ..." for a
// file that cannot be read.
Result<KeyMaterial> openFile(const std::string& path, const Options& options, std::optional<MaterialKind>* kind = nullptr,
                             PasswordFor passwordFor = PasswordFor::input);

// The envelope of `material` opened with a key of the file at `signingPath`
// (the first of its SM2 keys that opens it): `material.keys` becomes the
// enclosed pair. Errors: "读取签名私钥失败: ...", "签名私钥文件中没有私钥: <kind>",
// "解开数字信封失败: ...".
Result<void> openEnvelope(KeyMaterial& material, const std::string& signingPath, const Options& options);

// The private key a command uses, as an index into material.keys: the one
// --index names (1 for the first), else the only one. Errors: "文件中没有私钥:
// <kind>" (wrongKeyType; "... (其中的私钥不是椭圆曲线密钥)" when it holds keys of
// other kinds only), "文件中有 N 个私钥: 请用 --index 选择其中一个 (1 到 N)", "--index K
// 超出范围: 文件中有 N 个私钥", "无效的 --index: x" (invalidArgument).
Result<size_t> chooseKey(const KeyMaterial& material, const Options& options);

// The key --index names, when it was given: the same errors.
Result<std::optional<size_t>> indexedKey(const KeyMaterial& material, const Options& options);
