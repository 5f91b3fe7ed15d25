// export: a key or certificate the program reads, written to standard output
// in a form other software reads (commands/key_forms.h: the forms and their
// writers, which keygen shares).
#include <algorithm>

#include "commands/commands.h"
#include "commands/key_forms.h"
#include "commands/key_sources.h"
#include "display/names.h"
#include "keys/key_material.h"

namespace {

// What the form takes of the material: the key it uses (chosen among
// several with --index), its certificate first among the others; the
// certificates of --cert after them (those the input holds already, once).
Result<Source> sourceOf(KeyMaterial material, const Form& form, const Options& options) {
  Source s;
  s.what = std::string(materialKindName(material.kind));
  // An index into material.certificates, not into the result. The --cert certificates are only
  // appended below, so an index a key already holds keeps naming the same certificate.
  std::optional<size_t> own;
  // A public key form goes through the key choice too when the input holds private keys, so
  // several keys then call for --index. Without any, publicKeyOf falls back on the input's public
  // key or its first certificate.
  const bool needsKey = form.needs == Needs::privateKey || form.needs == Needs::keyWithCertificate ||
                        (form.needs == Needs::publicKey && !material.keys.empty());
  // Comes before the key choice, so that a PFX whose keys are all of other kinds is reported as
  // unsupported and not as holding no key.
  if (needsKey && material.keys.empty() && material.pkcs12 && material.otherKeys > 0) {
    return fail("暂不支持导出非椭圆曲线私钥 (PFX 文件中的私钥不是 EC 密钥)", ErrorKind::unsupported);
  }
  if (options.certPath) {
    auto extra = openFile(*options.certPath, options, nullptr, PasswordFor::cert);
    if (!extra) return fail(wrap("读取 --cert 的证书失败", extra.error()));
    if (extra->certificates.empty()) {
      return fail("--cert 的文件中没有证书: " + std::string(materialKindName(extra->kind)), ErrorKind::notFound);
    }
    // Compared by their DER bytes. Each addition goes into the list being searched, so a
    // certificate repeated within the --cert file is also added once.
    for (auto& c : extra->certificates) {
      const bool held = std::any_of(material.certificates.begin(), material.certificates.end(),
                                    [&](const ParsedCertificate& m) { return m.der == c.der; });
      if (!held) material.certificates.push_back(std::move(c));  // once, when the input holds it too
    }
  }
  if (needsKey && !material.keys.empty()) {
    auto chosen = chooseKey(material, options);
    if (!chosen) return fail(std::move(chosen.error()));
    HeldKey& held = material.keys[*chosen];
    // A key whose certificate its file did not hold: its own among --cert's.
    own = held.certificate ? held.certificate : certificateOfKey(held.key, material.certificates);
    s.friendlyName = held.friendlyName;
    // Moves the key out of material, so the certificate search above, which reads held.key, has to
    // come first.
    s.privateKey = std::move(held.key);
  } else if (auto indexed = indexedKey(material, options); !indexed) {
    // Reached by the certificate forms, and by any form when the input holds no key. A bad --index
    // is an error here as well, though no private key is taken.
    return fail(std::move(indexed.error()));
  } else if (*indexed) {
    own = material.keys[**indexed].certificate;
  } else if (material.keys.size() == 1) {
    // A lone key needs no --index. With several keys and none named, own stays empty and the
    // certificates keep the input's order.
    own = material.keys.front().certificate;
  }
  s.publicKey = material.publicKey;
  if (own) {
    s.certificates.push_back(material.certificates[*own]);
    s.ownCertificate = 0;
  }
  for (size_t i = 0; i < material.certificates.size(); ++i) {
    // An empty own is unequal to every i, so then all certificates are added here. With own = 2 of
    // three, the result is ordered 2, 0, 1.
    if (i != own) s.certificates.push_back(std::move(material.certificates[i]));
  }
  return s;
}

Error cannotExport(const Form& form, const Source& s, std::string_view missing) {
  return Error{"无法导出为 " + std::string(form.word) + ": " + std::string(missing) + " (输入是 " + s.what + ")",
               ErrorKind::wrongKeyType};
}

}  // namespace

// An absent or unknown --to gives no refusal here; cmdExport reports the unknown word itself.
std::optional<Error> exportBinaryOutput(const Options& options) {
  return binaryRefusal(options.to ? formNamed(*options.to) : nullptr);
}

// Needs --to to be set. The form is looked up before the input is opened, so an unknown word fails
// before any file is read or password asked for.
Findings cmdExport(const Options& options) {
  Findings f = findingsOfFile(options);
  const Form* form = formNamed(*options.to);
  if (form == nullptr) {
    return failed(std::move(f), Error{"未知的 --to: " + *options.to + " (可选 " + formWords(false) + ")",
                                      ErrorKind::invalidArgument});
  }
  f.keyFromHex = !options.keyHex.empty();
  // openInput prefers -k over -f, so the findings must not name a file that was not read.
  if (f.keyFromHex) f.file.reset();
  auto material = openInput(options);
  if (!material) return failed(std::move(f), std::move(material.error()));
  auto source = sourceOf(std::move(*material), *form, options);
  if (!source) return failed(std::move(f), std::move(source.error()));
  // writeForm dereferences what the form needs without checking, so its absence has to be caught
  // here. The certificate that sm2 needs is the exception: containerOutput checks for it.
  switch (form->needs) {
    case Needs::privateKey:
    case Needs::keyWithCertificate:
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
  // Stays unset when certificates are exported whose first one has no elliptic curve key and the
  // input gave no other.
  if (auto key = publicKeyOf(*source)) facts.publicKey = publicKeyFacts(*key);
  auto bytes = writeForm(*form, *source, options, facts);
  if (!bytes) return failed(std::move(f), std::move(bytes.error()));
  facts.bytes = std::move(*bytes);
  f.exported = std::move(facts);
  return f;
}
