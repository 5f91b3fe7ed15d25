// scan: one entry of the walk read, recognised as show recognises it, opened
// with the passwords a scan tries, and reduced to its facts.
#include <algorithm>
#include <new>
#include <string>
#include <utility>
#include <variant>

#include "commands/error_texts.h"
#include "commands/passwords.h"
#include "commands/scan.h"
#include "crypto/digests.h"
#include "display/command_text.h"
#include "keys/key_material.h"
#include "os/files.h"
#include "text/utf8.h"
#include "x509/name_match.h"

namespace {

std::vector<uint8_t> sm3Of(Bytes bytes) { return digestOf(HashAlgorithm::sm3, bytes); }

ScanKey keyOf(const ECPublicKey& key) {
  return ScanKey{ScanKeyType::ec, key.curve, sm3Of(uncompressedPoint(key, coordinateBytes(key.curve)))};
}

ScanKey keyOf(const CertificatePublicKey& key) {
  struct Kind {
    ScanKey operator()(const std::monostate&) const { return {}; }
    ScanKey operator()(const ECPublicKey& k) const { return keyOf(k); }
    ScanKey operator()(const RSAPublicKey&) const { return {ScanKeyType::rsa, {}, {}}; }
    ScanKey operator()(const DSAPublicKey&) const { return {ScanKeyType::dsa, {}, {}}; }
    ScanKey operator()(const Ed25519PublicKey&) const { return {ScanKeyType::ed25519, {}, {}}; }
  };
  return std::visit(Kind{}, key);
}

// The first `limit` bytes of `text`, cut between characters.
std::string leadingBytes(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t end = 0;
  while (end < text.size()) {
    const size_t length = decodeUtf8(text, end).length;
    if (end + length > limit) break;
    end += length;
  }
  return text.substr(0, end);
}

DistinguishedName keptName(const DistinguishedName& name, bool& cut) {
  DistinguishedName kept;
  for (const auto& a : name) {
    if (kept.size() == kMaxScanNameAttributes) {
      cut = true;
      break;
    }
    kept.push_back({a.type, leadingBytes(a.value, kMaxScanNameValue)});
    cut = cut || kept.back().value.size() < a.value.size();
  }
  return kept;
}

template <class Detail>
const Detail* detailOf(const ParsedCertificate& c) {
  for (const auto& e : c.extensions) {
    if (const auto* d = std::get_if<Detail>(&e.detail)) return d;
  }
  return nullptr;
}

ScanCertificate certificateFacts(const ParsedCertificate& c, const ScanSettings& settings) {
  ScanCertificate f;
  f.subject = keptName(c.subject, f.namesCut);
  f.issuer = keptName(c.issuer, f.namesCut);
  const size_t serial = std::min(c.serialNumberBytes.size(), kMaxScanSerialOctets);
  f.serialNumber.assign(c.serialNumberBytes.begin(), c.serialNumberBytes.begin() + static_cast<std::ptrdiff_t>(serial));
  f.serialCut = serial < c.serialNumberBytes.size();
  f.notBefore = c.notBefore;
  f.notAfter = c.notAfter;
  f.secondsLeft = toUnixSeconds(c.notAfter) - settings.now;
  f.expired = f.secondsLeft < 0;
  f.notYetValid = settings.now < toUnixSeconds(c.notBefore);
  f.expiring = !f.expired && f.secondsLeft < settings.expiringDays * 86400;
  f.isCA = c.isCA;
  f.sm3 = sm3Of(c.der);
  f.key = keyOf(c.publicKey);
  return f;
}

CertificateEvidence evidenceOf(const ParsedCertificate& c, size_t& keptBytes) {
  CertificateEvidence e;
  if (c.der.size() <= kMaxScanKeptCertificate && keptBytes + c.der.size() <= kMaxScanKeptPerFile) {
    e.der = c.der;
    keptBytes += c.der.size();
  }
  e.subjectName = sm3Of(asBytes(nameMatchKey(c.subjectDer)));
  e.issuerName = sm3Of(asBytes(nameMatchKey(c.issuerDer)));
  e.keyInfo = sm3Of(c.subjectPublicKeyInfo);
  if (const auto* ski = detailOf<SubjectKeyIdentifier>(c)) e.subjectKeyId = ski->keyIdentifier;
  if (const auto* aki = detailOf<AuthorityKeyIdentifier>(c)) e.authorityKeyId = aki->keyIdentifier;
  return e;
}

// Whether a key file is sealed with a password: a container, an encrypted
// PKCS#8 key, a SEC 1 key in a PEM block whose body is not the key's DER
// (Proc-Type and DEK-Info); a PKCS#12 file by what it held once opened.
bool sealedKey(const RecognisedFile& file) {
  switch (file.kind) {
    case MaterialKind::sm2Container:
    case MaterialKind::encryptedPrivateKeyInfo: return true;
    case MaterialKind::ecPrivateKey: return recogniseDer(file.items.front()) != MaterialKind::ecPrivateKey;
    default: return false;
  }
}

bool sealed(const RecognisedFile& file, const KeyMaterial& m) {
  if (file.kind == MaterialKind::pkcs12) return m.pkcs12 && (m.pkcs12->mac || !m.pkcs12->schemes.empty());
  return sealedKey(file);
}

bool malformedKind(ErrorKind kind) {
  return kind == ErrorKind::malformed || kind == ErrorKind::malformedKey || kind == ErrorKind::malformedContainer;
}

// Whether another password may open what this one did not: a wrong password
// as the readers tell it, or for a sealed key what a wrong one decrypts to,
// bytes that do not read as a key (the two look alike).
bool mayBeThePassword(const RecognisedFile& file, const Error& error) {
  return isWrongPassword(error) || (sealedKey(file) && malformedKind(error.kind));
}

void takeMaterial(KeyMaterial m, const ScanSettings& settings, ScannedFile& out) {
  ScanEntry& e = out.entry;
  size_t kept = 0;
  for (const auto& c : m.certificates) {
    e.certificates.push_back(certificateFacts(c, settings));
    out.evidence.push_back(evidenceOf(c, kept));
  }
  e.moreCertificates = m.moreCertificates;
  for (const HeldKey& held : m.keys) e.keys.push_back(ScanKeyFacts{keyOf(held.key.publicKey()), {}});
  e.otherKeys = m.otherKeys;
  // An envelope not opened holds its public key; one opened (never here)
  // would hold the pair.
  if (m.publicKey && m.keys.empty()) e.publicKey = ScanKeyFacts{keyOf(*m.publicKey), {}};
}

// Kinds whose readers ask no budget of key derivation (a container's and a
// sealed SEC 1 key's derivations are one hash): their files are done with the
// budget as soon as they are recognised, and the files after them need not
// wait. Any other kind (a kind this list does not know included) is done
// once it is opened.
bool derivesNothing(MaterialKind kind) {
  switch (kind) {
    case MaterialKind::sm2Container:
    case MaterialKind::privateKeyInfo:
    case MaterialKind::ecPrivateKey:
    case MaterialKind::certificate:
    case MaterialKind::certificateBundle:
    case MaterialKind::subjectPublicKeyInfo:
    case MaterialKind::envelopedKey:
    case MaterialKind::certificationRequest:
    case MaterialKind::pkcs7Bundle: return true;
    default: return false;
  }
}

// One password to try on a file.
struct Try {
  PasswordView password;
  ScanPassword what;
  size_t index = 0;  // given: which -p, from 1
};

std::vector<Try> triesFor(MaterialKind kind, const ScanSettings& settings) {
  if (!needsPassword(kind)) return {Try{PasswordView(std::nullopt), ScanPassword::none}};
  std::vector<Try> tries;
  for (size_t i = 0; i < settings.passwords->size(); ++i) {
    tries.push_back(Try{PasswordView((*settings.passwords)[i]), ScanPassword::given, i + 1});
  }
  if (tries.empty()) {
    tries.push_back(triesDefaultPassword(kind) ? Try{PasswordView(*settings.defaultPassword), ScanPassword::defaultPassword}
                                               : Try{PasswordView(std::nullopt), ScanPassword::absent});
  }
  return tries;
}

// The words of a sealed file that no password tried opened: what was tried,
// and that scan asks for none.
Error wrongPasswords(Error error, MaterialKind kind, const ScanSettings& settings) {
  const size_t given = settings.passwords->size();
  std::string words = "密码错误，或文件已损坏 (已试: ";
  if (given > 0) {
    words += given == 1 ? "-p 给出的密码" : "-p 给出的 " + std::to_string(given) + " 个密码";
    words += ")：请检查 -p 给出的密码";
  } else {
    words += triesDefaultPassword(kind) ? "默认密码" : "无密码、空密码";
    words += ")：scan 不询问密码，请用 -p 给出 (可多次给出)";
  }
  error.summary = std::move(words);
  return error;
}

Error overBudget(Error error, const std::array<uint64_t, 2>& refused) {
  error.summary = "密钥派生预算不足，未打开: 需要约 " + derivationTimeText(refused[0]) + " (单核估算)，本次扫描只剩 " +
                  derivationTimeText(refused[1]) + "：可用 --kdf-budget 调整";
  return error;
}

void failed(ScanEntry& e, Error error) {
  e.status = ScanStatus::failed;
  e.error = explained(std::move(error));
}

void openFile(const WalkEntry& walked, const ScanSettings& settings, FileAllowance& allowance, ScannedFile& out) {
  ScanEntry& e = out.entry;
  auto bytes = readFoundFile(walked.path, walked.named);
  if (!bytes) return failed(e, std::move(bytes.error()));
  e.size = bytes->size();
  const RecognisedFile file = recogniseFile(std::move(*bytes));
  e.kind = file.kind;
  if (file.kind == MaterialKind::unknown) {
    e.status = ScanStatus::unrecognised;
    return;
  }
  allowance.pkcs12(file.kind == MaterialKind::pkcs12);
  if (derivesNothing(file.kind)) allowance.done();
  const std::vector<Try> tries = triesFor(file.kind, settings);
  for (size_t i = 0; i < tries.size(); ++i) {
    allowance.beginTry(i, tries.size());
    auto material = openKeyMaterial(file, tries[i].password, &allowance);
    if (material) {
      e.status = ScanStatus::opened;
      if (sealed(file, *material)) {
        e.password = tries[i].what;
        e.passwordIndex = tries[i].index;
        if (material->pkcs12 && tries[i].what != ScanPassword::given) {
          e.password = material->pkcs12->password == Pkcs12PasswordForm::empty ? ScanPassword::empty : ScanPassword::absent;
        }
      }
      takeMaterial(std::move(*material), settings, out);
      break;
    }
    if (const auto refused = allowance.refused()) {
      e.status = ScanStatus::overBudget;
      e.error = overBudget(std::move(material.error()), *refused);
      break;
    }
    if (!mayBeThePassword(file, material.error())) {
      failed(e, std::move(material.error()));
      break;
    }
    if (i + 1 == tries.size()) {
      e.status = ScanStatus::failed;
      e.error = wrongPasswords(std::move(material.error()), file.kind, settings);
    }
  }
  e.derivationWork = allowance.granted();
}

}  // namespace

ScannedFile scanFile(const WalkEntry& walked, const ScanSettings& settings, FileAllowance& allowance) {
  ScannedFile out;
  ScanEntry& e = out.entry;
  e.path = walked.path;
  e.size = walked.size;
  switch (walked.kind) {
    case WalkEntry::Kind::skipped:
      e.status = ScanStatus::skipped;
      e.skip = walked.skip;
      e.linkTarget = walked.linkTarget;
      break;
    case WalkEntry::Kind::failed: failed(e, *walked.error); break;
    case WalkEntry::Kind::file:
      try {
        openFile(walked, settings, allowance, out);
      } catch (const std::bad_alloc&) {
        out = ScannedFile{};
        e.path = walked.path;
        failed(e, Error{"内存不足", ErrorKind::outOfMemory});
      } catch (const InternalFailure& failure) {
        out = ScannedFile{};
        e.path = walked.path;
        failed(e, Error{"密码库调用失败: " + failure.call, ErrorKind::internal});
      }
      break;
  }
  allowance.done();
  return out;
}
