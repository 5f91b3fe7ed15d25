#include "keys/key_material.h"

#include <utility>

#include "crypto/secure_bytes.h"
#include "keys/key_file.h"
#include "keys/pkcs8_decrypt.h"
#include "keys/public_key_input.h"
#include "keys/sec1_file.h"
#include "keys/sm2_container.h"

namespace {

// A PKCS#8 key that must be an elliptic-curve key, on any curve.
Result<ECPrivateKey> ecKeyOf(Result<PrivateKey> key) {
  if (!key) return fail(std::move(key.error()));
  if (!key->ec) return fail("pkcs8: unexpected key type", ErrorKind::wrongKeyType);
  return std::move(*key->ec);
}

Result<ECPrivateKey> readKeyFile(MaterialKind kind, Bytes der, const std::string& password, uint64_t heldElsewhere) {
  if (kind == MaterialKind::privateKeyInfo) return ecKeyOf(readPrivateKeyInfo(der));
  auto plain = openEncryptedPrivateKeyInfo(der, password, heldElsewhere);
  if (!plain) return fail(std::move(plain.error()));
  return ecKeyOf(readPrivateKeyInfo(*plain));
}

// The bytes the recognised file holds besides its first item: the file as
// read and any other items.
uint64_t heldBesidesItem(const RecognisedFile& file) {
  uint64_t held = file.file.size();
  for (size_t i = 1; i < file.items.size(); ++i) held += file.items[i].size();
  return held;
}

std::unexpected<Error> framed(std::string_view words, const Error& cause, ErrorKind format) {
  return fail(wrap(words, cause).within(format));
}

// The PKCS#12 file's first elliptic-curve key, and its certificate first
// among the others.
void takePkcs12(Pkcs12File pfx, KeyMaterial& m) {
  std::optional<size_t> own;
  for (const auto& k : pfx.keys) {
    if (!k.key.ec) continue;
    m.privateKey = *k.key.ec;
    own = k.certificate;
    break;
  }
  if (own) m.certificates.push_back(pfx.certificates[*own].certificate);
  for (size_t i = 0; i < pfx.certificates.size(); ++i) {
    if (i != own) m.certificates.push_back(pfx.certificates[i].certificate);
  }
  m.pkcs12 = std::move(pfx);
}

}  // namespace

bool needsPassword(MaterialKind kind) {
  return kind == MaterialKind::sm2Container || kind == MaterialKind::encryptedPrivateKeyInfo ||
         kind == MaterialKind::pkcs12 || kind == MaterialKind::ecPrivateKey;
}

bool triesDefaultPassword(MaterialKind kind) { return kind != MaterialKind::pkcs12; }

Error unrecognisedFile() {
  return Error{"无法识别的文件: 不是 .sm2 容器、PKCS#8 私钥、SEC 1 私钥、PKCS#12 文件、证书、公钥或 SM2 数字信封",
               ErrorKind::unrecognised};
}

Result<KeyMaterial> openKeyMaterial(const RecognisedFile& file, const std::optional<std::string>& password) {
  KeyMaterial m;
  m.kind = file.kind;
  const std::string text = password.value_or("");
  switch (file.kind) {
    case MaterialKind::sm2Container: {
      const SecureBytes pass(text.begin(), text.end());
      auto container = openSM2Container(pass, file.items.front());
      if (!container) return framed("解析SM2文件失败", container.error(), ErrorKind::malformedContainer);
      auto key = validPrivateKey(std::move(container->key));
      if (!key) return framed("解析SM2文件失败", wrap("容器中的私钥无效", key.error()), ErrorKind::malformedContainer);
      m.privateKey = std::move(*key);
      m.certificates.push_back(std::move(container->certificate));
      return m;
    }
    case MaterialKind::privateKeyInfo:
    case MaterialKind::encryptedPrivateKeyInfo: {
      auto key = readKeyFile(file.kind, file.items.front(), text, heldBesidesItem(file));
      if (!key) return framed("解析私钥文件失败", key.error(), ErrorKind::malformedKey);
      m.privateKey = std::move(*key);
      return m;
    }
    case MaterialKind::ecPrivateKey: {
      auto key = readSec1Key(file.file, asBytes(text));
      if (!key) return framed("解析私钥文件失败", key.error(), ErrorKind::malformedKey);
      m.privateKey = std::move(key->key);
      return m;
    }
    case MaterialKind::pkcs12: {
      auto pfx = readPkcs12(file.items.front(), password, heldBesidesItem(file));
      if (!pfx) return framed("解析PFX文件失败", pfx.error(), ErrorKind::malformedPkcs12);
      takePkcs12(std::move(*pfx), m);
      return m;
    }
    case MaterialKind::certificate:
    case MaterialKind::certificateBundle:
      for (const auto& item : file.items) {
        auto cert = decodeCertificate(item);
        if (!cert) return fail(wrap("解析证书失败", cert.error()));
        m.certificates.push_back(std::move(*cert));
      }
      m.moreCertificates = file.moreItems;
      return m;
    case MaterialKind::subjectPublicKeyInfo: {
      auto key = readSubjectPublicKeyInfo(file.file);
      if (!key) return framed("解析公钥失败", key.error(), ErrorKind::malformedPublicKey);
      m.publicKey = key->key;
      return m;
    }
    case MaterialKind::envelopedKey: {
      auto envelope = readEnvelopedKey(file.items.front());
      if (!envelope) return framed("解析数字信封失败", envelope.error(), ErrorKind::malformedEnvelope);
      m.publicKey = envelope->publicKey;
      m.envelope = std::move(*envelope);
      return m;
    }
    case MaterialKind::unknown: break;
  }
  return fail(unrecognisedFile());
}
