// Opening a file of any kind the program reads, once its kind is known
// (keys/recognise.h): the keys and certificates it holds.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "crypto/curves.h"
#include "keys/enveloped_key.h"
#include "keys/pkcs12.h"
#include "keys/recognise.h"
#include "x509/certificate.h"

// What a file held.
struct KeyMaterial {
  MaterialKind kind = MaterialKind::unknown;
  std::optional<ECPrivateKey> privateKey;  // the key pair, when the file holds a private key
  std::optional<ECPublicKey> publicKey;    // a public key alone (SubjectPublicKeyInfo, an envelope's)
  // The certificates: a container's, a bundle's, a PKCS#12 file's (the
  // private key's own first, then the others in file order).
  std::vector<ParsedCertificate> certificates;
  bool moreCertificates = false;      // a bundle cut at kMaxBundleItems
  std::optional<Pkcs12File> pkcs12;   // all a PKCS#12 file holds
  std::optional<EnvelopedKey> envelope;  // a GM/T 0009 envelope, still sealed
};

// Whether a file of this kind needs a password to be opened, and what to try
// first when none was given: the build's default for containers and
// encrypted key files (as 1.0 does), the absent password for PKCS#12.
bool needsPassword(MaterialKind kind);
bool triesDefaultPassword(MaterialKind kind);

// Opens the recognised file with `password` (nullopt: the absent password of
// PKCS#12; the key files take it as empty). A plain PKCS#8 or SEC 1 key needs
// none; an envelope is read but not opened (that needs the signing key). The
// first of a PKCS#12 file's elliptic-curve keys is the private key. Errors
// carry each format's words in front as the loaders do ("解析SM2文件失败:
// ...", "解析私钥文件失败: ...", "解析证书失败: ...", "解析PFX文件失败: ...",
// "解析公钥失败: ...", "解析数字信封失败: ..."); a file of no kind the
// program reads gives unrecognisedFile().
Result<KeyMaterial> openKeyMaterial(const RecognisedFile& file, const std::optional<std::string>& password);

// The words of a file no reader takes, naming the kinds tried.
Error unrecognisedFile();
