// export: a key or certificate the program reads, written to standard output
// in a form other software reads.
#include <algorithm>
#include <array>

#include "commands/commands.h"
#include "commands/key_sources.h"
#include "commands/option_values.h"
#include "display/names.h"
#include "base/secure_bytes.h"
#include "der/pem.h"
#include "keys/key_encoding.h"
#include "keys/pkcs12_write.h"
#include "keys/pkcs8_encrypt.h"
#include "x509/public_key.h"

namespace {

// What a form needs of the input.
enum class Needs { privateKey, publicKey, certificates };

struct Form {
  std::string_view word;
  Needs needs;
  bool binary;  // DER or PKCS#12 bytes
  bool sealed;  // under --out-pass
};

constexpr std::array<Form, 9> kForms = {{
    {"pkcs8", Needs::privateKey, false, false},
    {"pkcs8-der", Needs::privateKey, true, false},
    {"pkcs8-encrypted", Needs::privateKey, false, true},
    {"sec1", Needs::privateKey, false, false},
    {"pfx", Needs::privateKey, true, true},
    {"pubkey", Needs::publicKey, false, false},
    {"pubkey-der", Needs::publicKey, true, false},
    {"cert", Needs::certificates, false, false},
    {"cert-der", Needs::certificates, true, false},
}};

const Form* formNamed(std::string_view word) {
  for (const auto& f : kForms) {
    if (f.word == word) return &f;
  }
  return nullptr;
}

// Everything the input holds that a form may take.
struct Source {
  std::optional<ECPrivateKey> privateKey;       // the key chosen
  std::optional<ECPublicKey> publicKey;
  std::vector<ParsedCertificate> certificates;  // the chosen key's own first
  std::optional<std::string> friendlyName;      // a PKCS#12 key's
  std::string what;  // the input's kind, for the messages
};

// What the form takes of the material: the key it uses (chosen among
// several with --index), its certificate first among the others.
Result<Source> sourceOf(KeyMaterial material, const Form& form, const Options& options) {
  Source s;
  s.what = std::string(materialKindName(material.kind));
  std::optional<size_t> own;
  const bool needsKey = form.needs == Needs::privateKey || (form.needs == Needs::publicKey && !material.keys.empty());
  if (needsKey && material.keys.empty() && material.pkcs12 && material.otherKeys > 0) {
    return fail("暂不支持导出非椭圆曲线私钥 (PFX 文件中的私钥不是 EC 密钥)", ErrorKind::unsupported);
  }
  if (needsKey && !material.keys.empty()) {
    auto chosen = chooseKey(material, options);
    if (!chosen) return fail(std::move(chosen.error()));
    HeldKey& held = material.keys[*chosen];
    own = held.certificate;
    s.friendlyName = held.friendlyName;
    s.privateKey = std::move(held.key);
  } else if (auto indexed = indexedKey(material, options); !indexed) {
    return fail(std::move(indexed.error()));
  } else if (*indexed) {
    own = material.keys[**indexed].certificate;
  } else if (material.keys.size() == 1) {
    own = material.keys.front().certificate;
  }
  s.publicKey = material.publicKey;
  if (own) s.certificates.push_back(material.certificates[*own]);
  for (size_t i = 0; i < material.certificates.size(); ++i) {
    if (i != own) s.certificates.push_back(std::move(material.certificates[i]));
  }
  return s;
}

// The public key of the input: its private key's, its own, or its
// (first) certificate's.
std::optional<ECPublicKey> publicKeyOf(const Source& s) {
  if (s.privateKey) return s.privateKey->publicKey();
  if (s.publicKey) return s.publicKey;
  if (!s.certificates.empty()) {
    if (const auto* ec = std::get_if<ECPublicKey>(&s.certificates.front().publicKey)) return *ec;
  }
  return std::nullopt;
}

Error cannotExport(const Form& form, const Source& s, std::string_view missing) {
  return Error{"无法导出为 " + std::string(form.word) + ": " + std::string(missing) + " (输入是 " + s.what + ")",
               ErrorKind::wrongKeyType};
}

// Output bytes are held in a wiping buffer from the moment they exist: some
// of them are a private key in the clear.
SecureBytes secureOf(Bytes bytes) { return SecureBytes(bytes.begin(), bytes.end()); }

// The PEM text of `der`, its plain copy wiped.
SecureBytes pemOf(std::string_view label, Bytes der) {
  std::string pem = pemEncode(label, der);
  SecureBytes out = secureOf(asBytes(pem));
  wipeString(pem);
  return out;
}

// The output of a form that takes no password.
Result<SecureBytes> plainOutput(const Form& form, const Source& s, ExportFacts& facts) {
  const std::string_view word = form.word;
  if (word == "pkcs8" || word == "pkcs8-der" || word == "sec1") {
    SecureBytes der = word == "sec1" ? encodeECPrivateKey(*s.privateKey) : encodePrivateKeyInfo(*s.privateKey);
    if (word == "pkcs8-der") return der;
    return pemOf(word == "sec1" ? "EC PRIVATE KEY" : "PRIVATE KEY", der);
  }
  if (word == "pubkey" || word == "pubkey-der") {
    auto spki = encodeSubjectPublicKeyInfo(*publicKeyOf(s));
    if (!spki) return fail("无法导出为 " + std::string(word) + ": 公钥不在曲线上 (无穷远点)", ErrorKind::invalidArgument);
    if (word == "pubkey-der") return secureOf(*spki);
    return pemOf("PUBLIC KEY", *spki);
  }
  // cert, cert-der
  facts.certificates = s.certificates.size();
  if (word == "cert-der") {
    if (s.certificates.size() > 1) {
      return fail("无法导出为 cert-der: 输入有 " + std::to_string(s.certificates.size()) +
                      " 张证书，DER 只能放一张 (请用 --to cert 导出 PEM)",
                  ErrorKind::invalidArgument);
    }
    return secureOf(s.certificates.front().der);
  }
  std::string pem;
  for (const auto& c : s.certificates) pem += pemEncode("CERTIFICATE", c.der);
  return secureOf(asBytes(pem));
}

Result<SealOptions> sealOptions(const Options& options) {
  SealOptions seal{SealScheme::aes, kDefaultExportIterations};
  if (options.scheme) {
    if (*options.scheme == "sm4") seal.scheme = SealScheme::sm4;
    else if (*options.scheme != "aes") return fail("未知的 --scheme: " + *options.scheme + " (可选 aes 或 sm4)", ErrorKind::invalidArgument);
  }
  if (options.iter) {
    auto n = decimalOption("--iter", *options.iter);
    if (!n) return fail(std::move(n.error()));
    seal.iterations = *n;
  }
  if (auto ok = checkSealOptions(seal); !ok) return fail(wrap("无效的 --iter", ok.error()));
  return seal;
}

Result<SecureBytes> sealedOutput(const Form& form, const Source& s, const Options& options, ExportFacts& facts) {
  auto seal = sealOptions(options);
  if (!seal) return fail(std::move(seal.error()));
  if (!options.outPass) return fail("请用 --out-pass 指定输出文件的密码", ErrorKind::missingOption);
  if (options.outPass->empty()) return fail("--out-pass 不能为空: 导出的密钥要用密码保护", ErrorKind::invalidArgument);
  facts.scheme = seal->scheme == SealScheme::sm4 ? "sm4" : "aes";
  facts.iterations = seal->iterations;
  if (form.word == "pfx") {
    std::vector<std::vector<uint8_t>> certificates;
    for (const auto& c : s.certificates) certificates.push_back(c.der);
    facts.certificates = certificates.size();
    // --name, else the name the key had in the PFX it came from.
    return secureOf(encodePkcs12(*s.privateKey, certificates, *options.outPass, *seal,
                                 options.name ? options.name : s.friendlyName));
  }
  const SecureBytes info = encodePrivateKeyInfo(*s.privateKey);
  const std::vector<uint8_t> der = encryptPrivateKeyInfo(info, asBytes(*options.outPass), *seal);
  return pemOf("ENCRYPTED PRIVATE KEY", der);
}

}  // namespace

std::optional<Error> exportBinaryOutput(const Options& options) {
  const Form* form = options.to ? formNamed(*options.to) : nullptr;
  if (form == nullptr || !form->binary) return std::nullopt;
  return Error{"--to " + std::string(form->word) + " 输出二进制数据，不能写到终端: 请重定向到文件，例如 > 输出文件",
               ErrorKind::invalidArgument};
}

Findings cmdExport(const Options& options) {
  Findings f = findingsOfFile(options);
  const Form* form = formNamed(*options.to);
  if (form == nullptr) {
    return failed(std::move(f), Error{"未知的 --to: " + *options.to +
                                          " (可选 pkcs8, pkcs8-der, pkcs8-encrypted, sec1, pfx, pubkey, pubkey-der, cert, cert-der)",
                                      ErrorKind::invalidArgument});
  }
  f.keyFromHex = !options.keyHex.empty();
  if (f.keyFromHex) f.file.reset();
  auto material = openInput(options);
  if (!material) return failed(std::move(f), std::move(material.error()));
  auto source = sourceOf(std::move(*material), *form, options);
  if (!source) return failed(std::move(f), std::move(source.error()));
  switch (form->needs) {
    case Needs::privateKey:
      if (!source->privateKey) return failed(std::move(f), cannotExport(*form, *source, "输入中没有私钥"));
      break;
    case Needs::publicKey:
      if (!publicKeyOf(*source)) return failed(std::move(f), cannotExport(*form, *source, "输入中没有椭圆曲线公钥"));
      break;
    case Needs::certificates:
      if (source->certificates.empty()) return failed(std::move(f), cannotExport(*form, *source, "输入中没有证书"));
      break;
  }
  ExportFacts facts;
  facts.form = std::string(form->word);
  facts.binary = form->binary;
  if (auto key = publicKeyOf(*source)) facts.publicKey = publicKeyFacts(*key);
  auto bytes = form->sealed ? sealedOutput(*form, *source, options, facts) : plainOutput(*form, *source, facts);
  if (!bytes) return failed(std::move(f), std::move(bytes.error()));
  facts.bytes = std::move(*bytes);
  f.exported = std::move(facts);
  return f;
}
