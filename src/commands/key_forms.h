// The forms export and keygen write keys and certificates in: one table, and
// one writer per form, which both commands share.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/commands.h"

// What a form needs of the input.
enum class Needs {
  privateKey,
  publicKey,
  certificates,
  keyWithCertificate,  // the private key and its own certificate (the .sm2 container)
};

struct Form {
  std::string_view word;
  Needs needs;
  bool binary;  // DER or PKCS#12 bytes
  bool sealed;  // under --out-pass
};

// The form --to names; nullptr for a word that names none.
const Form* formNamed(std::string_view word);

// The words of the forms, joined by ", ": every form, or those that write a
// private key alone (keygen's).
std::string formWords(bool privateKeyAlone);

// Everything the input holds that a form may take.
struct Source {
  std::optional<ECPrivateKey> privateKey;       // the key chosen
  std::optional<ECPublicKey> publicKey;
  std::vector<ParsedCertificate> certificates;  // the chosen key's own first
  std::optional<size_t> ownCertificate;         // ... when it is known: 0
  std::optional<std::string> friendlyName;      // a PKCS#12 key's
  std::string what;  // the input's kind, for the messages
};

// The public key of the input: its private key's, its own, or its
// (first) certificate's.
std::optional<ECPublicKey> publicKeyOf(const Source& s);

// The bytes of `form` from the source (which has what the form needs), with
// --out-pass, --scheme, --iter and --name for the sealed forms; `facts`
// gets the scheme, iterations and certificate count written. Errors: the
// sealed forms' options ("请用 --out-pass 指定输出文件的密码", "未知的 --scheme: x",
// "无效的 --iter: ..."), a point that cannot be written, several certificates
// for cert-der, a source without what sm2 needs.
Result<SecureBytes> writeForm(const Form& form, const Source& source, const Options& options, ExportFacts& facts);

// The refusal of a binary form's bytes on a terminal; nullopt for the others.
std::optional<Error> binaryRefusal(const Form* form);
