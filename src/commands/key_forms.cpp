/*
 * Turns a chosen key, public key or certificate list into the output bytes of the form that --to
 * names. A form is looked up in one table, whose row says what it needs, whether its bytes are
 * binary and whether a password seals it. writeForm follows the sealed flag to one of two writers,
 * which then tell the forms apart by word or need. Both rely on the caller having checked that the
 * source holds what the row asks for, and both record in the facts what was written.
 */
#include "commands/key_forms.h"

#include <array>

#include "base/secure_bytes.h"
#include "commands/option_values.h"
#include "der/pem.h"
#include "display/algorithm_names.h"
#include "keys/key_encoding.h"
#include "keys/pkcs12_write.h"
#include "keys/pkcs8_encrypt.h"
#include "keys/sm2_container_write.h"
#include "text/base64.h"
#include "x509/public_key.h"

namespace {

// The row order is the order formWords lists. A new row needs a branch in its writer as well: an
// unmatched plain word falls through to the certificate output, an unmatched sealed one to
// encrypted PKCS#8.
constexpr std::array<Form, 10> kForms = {{
    {"pkcs8", Needs::privateKey, false, false},
    {"pkcs8-der", Needs::privateKey, true, false},
    {"pkcs8-encrypted", Needs::privateKey, false, true},
    {"sec1", Needs::privateKey, false, false},
    {"pfx", Needs::privateKey, true, true},
    {"pubkey", Needs::publicKey, false, false},
    {"pubkey-der", Needs::publicKey, true, false},
    {"cert", Needs::certificates, false, false},
    {"cert-der", Needs::certificates, true, false},
    {"sm2", Needs::keyWithCertificate, false, true},
}};

// Output bytes are held in a wiping buffer from the moment they exist: some
// of them are a private key in the clear.
SecureBytes secureOf(Bytes bytes) { return SecureBytes(bytes.begin(), bytes.end()); }

// The text `text` as output bytes, its plain copy wiped.
SecureBytes secureText(std::string text) {
  SecureBytes out = secureOf(asBytes(text));
  wipeString(text);
  return out;
}

// The PEM text of `der`, its plain copy wiped.
SecureBytes pemOf(std::string_view label, Bytes der) { return secureText(pemEncode(label, der)); }

// The output of a form that takes no password.
Result<SecureBytes> plainOutput(const Form& form, const Source& s, ExportFacts& facts) {
  const std::string_view word = form.word;
  if (word == "pkcs8" || word == "pkcs8-der" || word == "sec1") {
    // sec1 writes the bare EC key structure, the other two wrap the key in PKCS#8; pkcs8 and
    // pkcs8-der differ only in the PEM armour.
    SecureBytes der = word == "sec1" ? encodeECPrivateKey(*s.privateKey) : encodePrivateKeyInfo(*s.privateKey);
    if (word == "pkcs8-der") return der;
    return pemOf(word == "sec1" ? "EC PRIVATE KEY" : "PRIVATE KEY", der);
  }
  if (word == "pubkey" || word == "pubkey-der") {
    auto spki = encodeSubjectPublicKeyInfo(*publicKeyOf(s));
    // Encoding fails for the point at infinity, which has no coordinates to write.
    if (!spki) return fail("无法导出为 " + std::string(word) + ": 公钥不在曲线上 (无穷远点)", ErrorKind::invalidArgument);
    if (word == "pubkey-der") return secureOf(*spki);
    return pemOf("PUBLIC KEY", *spki);
  }
  // cert, cert-der
  facts.certificates = s.certificates.size();
  if (word == "cert-der") {
    // DER has no framing for a list, so two certificates are refused and none is dropped silently.
    // PEM below simply joins one block per certificate, in the source's order.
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

// Starts from AES and the default iteration count, and lets --scheme and --iter each replace its
// own part.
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
  // Runs on the final combination, defaults included; decimalOption has only established that the
  // text is a number.
  if (auto ok = checkSealOptions(seal); !ok) return fail(wrap("无效的 --iter", ok.error()));
  return seal;
}

// A missing and an empty password are separate errors, since an empty one would leave the key
// unprotected.
Result<void> checkOutPass(const Options& options) {
  if (!options.outPass) return fail("请用 --out-pass 指定输出文件的密码", ErrorKind::missingOption);
  if (options.outPass->empty()) return fail("--out-pass 不能为空: 导出的密钥要用密码保护", ErrorKind::invalidArgument);
  return {};
}

// The CFCA container of the key and its own certificate, as base64 text on
// one line, as CFCA's tools write it.
Result<SecureBytes> containerOutput(const Source& s, const Options& options, ExportFacts& facts) {
  // Refused, not ignored, so that nobody believes these options strengthened the container.
  if (options.scheme || options.iter) {
    return fail("--scheme 和 --iter 不适用于 --to sm2: .sm2 容器的密码保护没有盐和迭代次数，无法调整",
                ErrorKind::invalidArgument);
  }
  if (auto ok = checkOutPass(options); !ok) return fail(std::move(ok.error()));
  const Curve curve = s.privateKey->curve();
  if (curve != Curve::SM2) {
    return fail("无法导出为 sm2: .sm2 容器只能放 SM2 密钥 (此密钥在 " + std::string(curveName(curve)) + " 曲线上)",
                ErrorKind::wrongKeyType);
  }
  // Having certificates is not enough: one must be known to belong to this key. The index is set
  // by sourceOf, which puts that certificate first.
  if (!s.ownCertificate) {
    return fail("无法导出为 sm2: 输入中没有该私钥的证书 (.sm2 容器要放私钥和它的证书: 请用 --cert 给出证书文件)",
                ErrorKind::notFound);
  }
  // The facts are filled in only once every check has passed.
  facts.certificates = 1;
  facts.weakPasswordProtection = true;
  const std::vector<uint8_t> der =
      sealSM2Container(*s.privateKey, s.certificates[*s.ownCertificate].der, asBytes(*options.outPass));
  return secureText(base64Encode(der) + "\n");
}

Result<SecureBytes> sealedOutput(const Form& form, const Source& s, const Options& options, ExportFacts& facts) {
  // The container goes its own way before sealOptions, because it takes neither scheme nor
  // iterations.
  if (form.needs == Needs::keyWithCertificate) return containerOutput(s, options, facts);
  auto seal = sealOptions(options);
  if (!seal) return fail(std::move(seal.error()));
  if (auto ok = checkOutPass(options); !ok) return fail(std::move(ok.error()));
  // Taken from the resolved options, so defaults are reported as well.
  facts.scheme = seal->scheme == SealScheme::sm4 ? "sm4" : "aes";
  facts.iterations = seal->iterations;
  if (form.word == "pfx") {
    std::vector<std::vector<uint8_t>> certificates;
    // Keeps the source's order, the key's own certificate first when known. The list may be empty,
    // as it is for a key fresh from keygen.
    for (const auto& c : s.certificates) certificates.push_back(c.der);
    facts.certificates = certificates.size();
    // --name, else the name the key had in the PFX it came from.
    return secureOf(encodePkcs12(*s.privateKey, certificates, *options.outPass, *seal,
                                 options.name ? options.name : s.friendlyName));
  }
  // The unencrypted PKCS#8 encoding exists only as an intermediate step, hence the wiping buffer.
  const SecureBytes info = encodePrivateKeyInfo(*s.privateKey);
  const std::vector<uint8_t> der = encryptPrivateKeyInfo(info, asBytes(*options.outPass), *seal);
  return pemOf("ENCRYPTED PRIVATE KEY", der);
}

}  // namespace

// The match is exact and case-sensitive. The pointer leads into the static table, so it stays
// valid and must not be freed.
const Form* formNamed(std::string_view word) {
  for (const auto& f : kForms) {
    if (f.word == word) return &f;
  }
  return nullptr;
}

// With privateKeyAlone the result is "pkcs8, pkcs8-der, pkcs8-encrypted, sec1, pfx"; sm2 is left
// out because it also needs a certificate.
std::string formWords(bool privateKeyAlone) {
  std::string out;
  for (const auto& f : kForms) {
    if (privateKeyAlone && f.needs != Needs::privateKey) continue;
    if (!out.empty()) out += ", ";
    out += f.word;
  }
  return out;
}

// The private key takes precedence, so a key chosen with --index decides even when the input also
// carries a public key. Of the certificates only the first is looked at: if its key is not
// elliptic curve, the result is empty whatever follows.
std::optional<ECPublicKey> publicKeyOf(const Source& s) {
  if (s.privateKey) return s.privateKey->publicKey();
  if (s.publicKey) return s.publicKey;
  if (!s.certificates.empty()) {
    if (const auto* ec = std::get_if<ECPublicKey>(&s.certificates.front().publicKey)) return *ec;
  }
  return std::nullopt;
}

Result<SecureBytes> writeForm(const Form& form, const Source& source, const Options& options, ExportFacts& facts) {
  return form.sealed ? sealedOutput(form, source, options, facts) : plainOutput(form, source, facts);
}

// A null form is let through, which leaves an unknown word to the command's own error.
std::optional<Error> binaryRefusal(const Form* form) {
  if (form == nullptr || !form->binary) return std::nullopt;
  return Error{"--to " + std::string(form->word) + " 输出二进制数据，不能写到终端: 请重定向到文件，例如 > 输出文件",
               ErrorKind::invalidArgument};
}
