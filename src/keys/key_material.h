// Opening a file of any kind the program reads, once its kind is known
// (keys/recognise.h): the keys and certificates it holds. The newer commands
// reach it through one pipeline (commands/key_sources.h), which also reads
// keys typed in hex and opens envelopes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/password.h"
#include "crypto/curves.h"
#include "keys/enveloped_key.h"
#include "keys/pkcs10.h"
#include "keys/kdf_limits.h"
#include "keys/pkcs12.h"
#include "keys/pkcs7.h"
#include "keys/recognise.h"
#include "x509/certificate.h"

// A private key the input holds, with what it is known by there.
struct HeldKey {
  ECPrivateKey key;
  std::optional<size_t> certificate;        // its own certificate, in KeyMaterial::certificates
  std::optional<std::string> friendlyName;  // a PKCS#12 key's
};

// What an input held.
struct KeyMaterial {
  MaterialKind kind = MaterialKind::unknown;
  // Its elliptic-curve private keys, in file order (a PKCS#12 file may hold
  // several: a dual-certificate pair holds the signing and the encryption key).
  std::vector<HeldKey> keys;
  size_t otherKeys = 0;                  // private keys of other kinds (RSA, Ed25519, ...)
  std::optional<ECPublicKey> publicKey;  // a public key alone (SubjectPublicKeyInfo, an envelope's, hex)
  // The certificates in file order: a container's, a bundle's, a PKCS#12 file's.
  std::vector<ParsedCertificate> certificates;
  bool moreCertificates = false;         // a bundle cut at kMaxBundleItems
  std::optional<Pkcs12File> pkcs12;      // all a PKCS#12 file holds
  std::optional<EnvelopedKey> envelope;  // a GM/T 0009 envelope (its key in `keys` once opened)
  // The key (PKCS#8 or SubjectPublicKeyInfo) is labelled with the SM2
  // signature scheme's OID 1.2.156.10197.1.301.1 rather than a key OID.
  bool sm2SignOid = false;
  // A certification request (its key, when an elliptic-curve one, in
  // `publicKey` too), and a PKCS#7 bundle's facts besides its certificates
  // (which are in `certificates`, and not kept here again).
  std::optional<CertificationRequest> request;
  std::optional<CertificateBundle> bundle;
};

// Whether a file of this kind needs a password to be opened, and what to try
// first when none was given: the build's default for containers and
// encrypted key files (as 1.0 does), the absent password for PKCS#12.
bool needsPassword(MaterialKind kind);
bool triesDefaultPassword(MaterialKind kind);

// Opens the recognised file with `password` (the absent password of PKCS#12
// is the empty one for the key files). A plain PKCS#8 or SEC 1 key needs
// none; an envelope is read but not opened (that needs the signing key). Every
// key is checked as it is made (1 <= D <= n-1), a container's against its
// certificate. Errors carry each format's words in front as the loaders do
// ("解析SM2文件失败: ...", "解析私钥文件失败: ...", "解析证书失败: ...", "解析PFX文件失败:
// ...", "解析公钥失败: ...", "解析数字信封失败: ...", "解析证书请求失败: ...", "解析证书包失败:
// ..."); a file of no kind the program reads gives unrecognisedFile().
// `allowance`, when given, is the budget beyond the file's own that its key
// derivations are asked of (an encrypted PKCS#8 key's, a PKCS#12 file's:
// keys/kdf_limits.h).
Result<KeyMaterial> openKeyMaterial(const RecognisedFile& file, PasswordView password,
                                    DerivationAllowance* allowance = nullptr);

// The certificate among `certificates` whose public key is the key's, first
// in order; nullopt when there is none.
std::optional<size_t> certificateOfKey(const ECPrivateKey& key, const std::vector<ParsedCertificate>& certificates);

// The words of a file no reader takes, naming the kinds tried.
Error unrecognisedFile();
