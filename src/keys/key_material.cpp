/*
 * Opens an input file whose kind is already known and collects what it holds in one KeyMaterial.
 * openKeyMaterial switches on the kind, hands an item or the whole file to that format's reader,
 * and moves the result into the fields that fit it; the first failure returns an error and drops
 * what was gathered so far. PKCS#8 keys, plain or encrypted, go through readKeyFile, and PKCS#12
 * files through takePkcs12, which also looks for the certificate of each elliptic-curve key.
 */
#include "keys/key_material.h"

#include <utility>
#include <variant>

#include "base/secure_bytes.h"
#include "keys/key_certificate.h"
#include "keys/key_file.h"
#include "keys/pkcs8_decrypt.h"
#include "keys/public_key_input.h"
#include "keys/sec1_file.h"
#include "keys/sm2_container.h"

namespace {

// A PKCS#8 key that must be an elliptic-curve key, on any curve.
Result<PrivateKey> ecKeyOf(Result<PrivateKey> key) {
  if (!key) return fail(std::move(key.error()));
  // openKeyMaterial dereferences key->ec without a test of its own, so a key of another type must
  // be stopped here.
  if (!key->ec) return fail("pkcs8: unexpected key type", ErrorKind::wrongKeyType);
  return key;
}

Result<PrivateKey> readKeyFile(MaterialKind kind, Bytes der, std::string_view password, uint64_t heldElsewhere,
                               DerivationAllowance* allowance) {
  if (kind == MaterialKind::privateKeyInfo) return ecKeyOf(readPrivateKeyInfo(der));
  // Decryption yields another PrivateKeyInfo, so both kinds end in the same parser; the password
  // and the limits matter only on this path.
  auto plain = openEncryptedPrivateKeyInfo(der, password, heldElsewhere, allowance);
  if (!plain) return fail(std::move(plain.error()));
  return ecKeyOf(readPrivateKeyInfo(*plain));
}

// The bytes the recognised file holds besides its first item: the file as
// read and any other items.
std::unexpected<Error> framed(std::string_view words, const Error& cause, ErrorKind format) {
  return fail(wrap(words, cause).within(format));
}

// A PKCS#12 file's elliptic-curve keys with their certificates, in file order.
void takePkcs12(Pkcs12File pfx, KeyMaterial& m) {
  // All certificates go in before any key, because certificateOfKey searches m.certificates and
  // the index it gives refers to that list.
  for (const auto& c : pfx.certificates) m.certificates.push_back(c.certificate);
  for (const auto& k : pfx.keys) {
    if (!k.key.ec) {
      ++m.otherKeys;
      continue;
    }
    m.keys.push_back(HeldKey{*k.key.ec, certificateOfKey(*k.key.ec, m.certificates), k.friendlyName});
  }
  // Last, since the loops above still read from pfx.
  m.pkcs12 = std::move(pfx);
}

}  // namespace

bool needsPassword(MaterialKind kind) {
  return kind == MaterialKind::sm2Container || kind == MaterialKind::encryptedPrivateKeyInfo ||
         kind == MaterialKind::pkcs12 || kind == MaterialKind::ecPrivateKey;
}

bool triesDefaultPassword(MaterialKind kind) { return kind != MaterialKind::pkcs12; }

Error unrecognisedFile() {
  return Error{"无法识别的文件: 不是 .sm2 容器、PKCS#8 私钥、SEC 1 私钥、PKCS#12 文件、证书、公钥、SM2 数字信封、"
               "证书请求或 PKCS#7 证书包",
               ErrorKind::unrecognised};
}

// The result is an index and not a pointer, so it stays right when the vector grows or moves with
// its KeyMaterial.
std::optional<size_t> certificateOfKey(const ECPrivateKey& key, const std::vector<ParsedCertificate>& certificates) {
  for (size_t i = 0; i < certificates.size(); ++i) {
    if (matchKeyCertificate(key, certificates[i]) == KeyCertificateMatch::matches) return i;
  }
  return std::nullopt;
}

Result<KeyMaterial> openKeyMaterial(const RecognisedFile& file, PasswordView password, DerivationAllowance* allowance) {
  KeyMaterial m;
  m.kind = file.kind;
  const std::string_view text = password.text();
  // The branches that call items.front() require the recogniser to have left at least one item.
  switch (file.kind) {
    case MaterialKind::sm2Container: {
      auto container = openSM2Container(asBytes(text), file.items.front(), NameReading::lenient);
      if (!container) return framed("解析SM2文件失败", container.error(), ErrorKind::malformedContainer);
      auto key = validPrivateKey(std::move(container->key));
      if (!key) return framed("解析SM2文件失败", wrap("容器中的私钥无效", key.error()), ErrorKind::malformedContainer);
      m.certificates.push_back(std::move(container->certificate));
      // m started empty, so the certificate pushed just above has index 0.
      m.keys.push_back(HeldKey{std::move(*key), 0, std::nullopt});
      return m;
    }
    case MaterialKind::privateKeyInfo:
    case MaterialKind::encryptedPrivateKeyInfo: {
      auto key = readKeyFile(file.kind, file.items.front(), text, file.heldBesidesItem(), allowance);
      if (!key) return framed("解析私钥文件失败", key.error(), ErrorKind::malformedKey);
      m.sm2SignOid = key->sm2SignOid;
      m.keys.push_back(HeldKey{std::move(*key->ec), std::nullopt, std::nullopt});
      return m;
    }
    case MaterialKind::ecPrivateKey: {
      auto key = readSec1Key(file.whole(), asBytes(text));
      if (!key) return framed("解析私钥文件失败", key.error(), ErrorKind::malformedKey);
      m.keys.push_back(HeldKey{std::move(key->key), std::nullopt, std::nullopt});
      return m;
    }
    case MaterialKind::pkcs12: {
      // The PasswordView itself is passed, not its text, so that an absent password can be told
      // from an empty one.
      auto pfx = readPkcs12(file.items.front(), password, file.heldBesidesItem(), allowance);
      if (!pfx) return framed("解析PFX文件失败", pfx.error(), ErrorKind::malformedPkcs12);
      takePkcs12(std::move(*pfx), m);
      return m;
    }
    case MaterialKind::certificate:
    case MaterialKind::certificateBundle:
      for (const auto& item : file.items) {
        auto cert = decodeCertificate(item, NameReading::lenient);
        // One bad certificate fails the whole input: no partial list is returned.
        if (!cert) return fail(wrap("解析证书失败", cert.error()));
        m.certificates.push_back(std::move(*cert));
      }
      m.moreCertificates = file.moreItems;
      return m;
    case MaterialKind::subjectPublicKeyInfo: {
      auto key = readSubjectPublicKeyInfo(file.whole());
      if (!key) return framed("解析公钥失败", key.error(), ErrorKind::malformedPublicKey);
      m.publicKey = key->key;
      m.sm2SignOid = key->sm2SignOid;
      return m;
    }
    case MaterialKind::envelopedKey: {
      auto envelope = readEnvelopedKey(file.items.front());
      if (!envelope) return framed("解析数字信封失败", envelope.error(), ErrorKind::malformedEnvelope);
      // Copied before the envelope is moved from on the next line.
      m.publicKey = envelope->publicKey;
      m.envelope = std::move(*envelope);
      return m;
    }
    case MaterialKind::certificationRequest: {
      auto request = decodeCertificationRequest(file.items.front());
      if (!request) return framed("解析证书请求失败", request.error(), ErrorKind::malformedRequest);
      // A request for a key of another type still opens, with m.publicKey left empty. The pointer
      // refers into request, so the copy comes before the move.
      if (const auto* ec = std::get_if<ECPublicKey>(&request->publicKey)) m.publicKey = *ec;
      m.request = std::move(*request);
      return m;
    }
    case MaterialKind::pkcs7Bundle: {
      auto bundle = readCertificateBundle(file.items.front());
      if (!bundle) return framed("解析证书包失败", bundle.error(), ErrorKind::malformedBundle);
      auto certificates = decodeBundleCertificates(*bundle);
      if (!certificates) return fail(std::move(certificates.error()));
      m.certificates = std::move(*certificates);
      m.moreCertificates = bundle->moreCertificates;
      // The decoded certificates are in m already. Clearing has to follow
      // decodeBundleCertificates, which needs the full bundle.
      bundle->certificates.clear();
      m.bundle = std::move(*bundle);
      return m;
    }
    // Kinds this function does not open, named rather than left to a default so that a compiler
    // can warn when a new kind is added.
    case MaterialKind::hexPrivateKey:
    case MaterialKind::hexPublicKey:
    case MaterialKind::unknown: break;
  }
  return fail(unrecognisedFile());
}
