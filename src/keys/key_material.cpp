#include "keys/key_material.h"

#include <utility>

#include "crypto/secure_bytes.h"
#include "keys/key_file.h"
#include "keys/pkcs8_decrypt.h"
#include "keys/sm2_container.h"

namespace {

// A PKCS#8 key that must be an elliptic-curve key, on any curve.
Result<ECPrivateKey> ecKeyOf(Result<PrivateKey> key) {
  if (!key) return fail(std::move(key.error()));
  if (!key->ec) return fail("pkcs8: unexpected key type", ErrorKind::wrongKeyType);
  return std::move(*key->ec);
}

Result<ECPrivateKey> readKeyFile(MaterialKind kind, Bytes der, const PasswordChoice& password) {
  if (kind == MaterialKind::privateKeyInfo) return ecKeyOf(readPrivateKeyInfo(der));
  const SecureBytes pass(password.password.begin(), password.password.end());
  auto plain = decryptPrivateKeyInfo(der, pass);
  if (!plain) return fail(std::move(plain.error()));
  return ecKeyOf(readPrivateKeyInfo(*plain));
}

}  // namespace

Error unrecognisedFile() {
  return Error{"无法识别的文件: 不是 .sm2 容器、PKCS#8 私钥、SEC 1 私钥、PKCS#12 文件、证书、公钥或 SM2 数字信封",
               ErrorKind::unrecognised};
}

Result<KeyMaterial> openKeyMaterial(const RecognisedFile& file, const PasswordChoice& password) {
  KeyMaterial m;
  m.kind = file.kind;
  switch (file.kind) {
    case MaterialKind::sm2Container: {
      const SecureBytes pass(password.password.begin(), password.password.end());
      auto container = openSM2Container(pass, file.items.front());
      if (!container) return fail(wrap("解析SM2文件失败", container.error()).within(ErrorKind::malformedContainer));
      m.privateKey = std::move(container->key);
      m.certificates.push_back(std::move(container->certificate));
      return m;
    }
    case MaterialKind::privateKeyInfo:
    case MaterialKind::encryptedPrivateKeyInfo: {
      auto key = readKeyFile(file.kind, file.items.front(), password);
      if (!key) return fail(wrap("解析私钥文件失败", key.error()).within(ErrorKind::malformedKey));
      m.privateKey = std::move(*key);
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
    case MaterialKind::ecPrivateKey:
    case MaterialKind::pkcs12:
    case MaterialKind::subjectPublicKeyInfo:
    case MaterialKind::envelopedKey:
      return fail("暂不支持的文件类型: " + std::string(materialKindName(file.kind)), ErrorKind::unsupported);
    case MaterialKind::unknown: break;
  }
  return fail(unrecognisedFile());
}
