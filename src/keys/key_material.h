// Opening a file of any kind the program reads, once its kind is known
// (keys/recognise.h): the keys and certificates it holds.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "crypto/curves.h"
#include "keys/recognise.h"
#include "x509/certificate.h"

// What a file held.
struct KeyMaterial {
  MaterialKind kind = MaterialKind::unknown;
  std::optional<ECPrivateKey> privateKey;  // the key pair, when the file holds a private key
  std::optional<ECPublicKey> publicKey;    // a public key alone (SubjectPublicKeyInfo)
  std::vector<ParsedCertificate> certificates;
  bool moreCertificates = false;  // a bundle cut at kMaxBundleItems
};

// The password to open a file with: given with -p, or the build's default.
struct PasswordChoice {
  std::string password;
  bool given = false;  // -p was given
};

// Opens the recognised file with the password where it needs one. A plain
// PKCS#8 key needs none. Errors carry the reader's words in front as the
// loaders do ("解析SM2文件失败: ...", "解析私钥文件失败: ...", "解析证书失败: ...");
// a file of no kind the program reads gives one line naming the kinds tried.
Result<KeyMaterial> openKeyMaterial(const RecognisedFile& file, const PasswordChoice& password);

// The words of a file no reader takes, naming the kinds tried.
Error unrecognisedFile();
