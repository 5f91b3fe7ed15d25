// PKCS#12 (PFX) files, RFC 7292: the certificates and private keys they
// hold, with their friendly names and local key ids. The MAC (RFC 7292's
// HMAC, or PBMAC1 of RFC 9579) is verified before anything is decrypted; the
// encrypted parts (encryptedData) and keys (pkcs8ShroudedKeyBag) are opened
// with PBES2, PBES1 or PKCS#12's own schemes (keys/pbe.h). DER and BER
// (indefinite lengths, constructed strings, as Java, Bouncy Castle and
// Windows write) are both read.
//
// The password. Given as UTF-8 text, or absent (nullopt), which RFC 7292
// tells apart from the empty text: the MAC and the PKCS#12 schemes take a
// text as a BMPString with two zero bytes at its end (so "" is two zero
// bytes) and an absent password as no bytes at all; PBES2, PBES1 and PBMAC1
// take the UTF-8 bytes (none for both). Writers differ on which of the two an
// empty password is (`openssl pkcs12 -export -passout pass:` uses the empty
// text; OpenSSL's own reader tries the absent password, then the empty one),
// so for an empty or absent password this reader tries both, the given form
// first:
//  - with a MAC, the form whose MAC verifies opens the whole file; when
//    neither does, the password is wrong;
//  - without a MAC, an encrypted part or key that does not open with the
//    current form (its decryption fails, or what it holds does not read) is
//    tried with the other, and a form that opened something is kept first.
// A non-empty password has one form (pkcs12PasswordForms).
//
// Work: every key derivation of a file (each try of the MAC, each encrypted
// part and key, each with its second form where one may be tried) counts
// against one budget of kMaxDerivationWork (keys/kdf_limits.h), besides each
// derivation's own limits. Before the first derivation the reader reads every
// part it can without decrypting and adds up the derivations it sees with all
// their tries (the MAC once per form, every encryptedData, the shrouded keys
// in plain parts): a file over a limit is refused before any derivation, and
// a file that is not has room for every try. Keys inside encrypted parts,
// seen only once their part is open, are counted (with their tries) before
// the first of them is opened. The estimates for an empty or absent password
// take the longer form (the empty text).
//
// Memory: the file's bytes in memory (the input, the copies the caller says
// it holds, and the reader's own: the DER of BER layers, ciphertext joined
// from segments, and the part being opened) count with each derivation's own
// memory against kMaxDerivationMemory, checked with the work. Layers that are
// DER already are read in place, not copied; a part's buffers are freed once
// its bags are taken. A certificate is checked where its bag is read but
// decoded for the findings only once every key is derived (meanwhile its DER
// is held); the names and ids taken count as held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "base/password.h"
#include "keys/kdf_limits.h"
#include "keys/key_certificate.h"
#include "keys/key_file.h"
#include "keys/pbe.h"
#include "keys/pkcs12_mac.h"
#include "x509/certificate.h"

// Limits on what one file may hold; past them it is refused (limitExceeded).
inline constexpr size_t kMaxPkcs12Contents = 1'000;      // ContentInfos of the authenticated safe
inline constexpr size_t kMaxPkcs12Bags = 10'000;         // SafeBags of every kind, nested ones included
inline constexpr size_t kMaxPkcs12Certificates = 1'000;  // X.509 certificates
inline constexpr size_t kMaxSafeContentsNesting = 8;     // safeContentsBags inside safeContentsBags

// Which form of the password opened the file: a non-empty text, or for an
// empty or absent password the one that verified the MAC or decrypted (the
// given one when nothing told them apart).
enum class Pkcs12PasswordForm { text, empty, absent };

// The forms of `password` a read tries, in order: a non-empty text alone;
// for "" the empty text, then the absent password; for nullopt the absent
// password, then the empty text. A wrongPassword error of readPkcs12 means
// that the MAC failed under each of them; a decryptionFailed one (a file
// without a MAC) that the part it names failed under each.
std::vector<Pkcs12PasswordForm> pkcs12PasswordForms(PasswordView password);

// One ContentInfo of the authenticated safe.
struct Pkcs12Content {
  bool encrypted = false;             // encryptedData; else data
  std::optional<PbeScheme> scheme;    // encryptedData: its scheme
  size_t bags = 0;                    // the SafeBags read from it, nested ones included
};

struct Pkcs12Certificate {
  ParsedCertificate certificate;
  std::optional<std::string> friendlyName;  // the BMPString as UTF-8
  std::optional<std::vector<uint8_t>> localKeyId;
  std::optional<PbeScheme> scheme;  // the encryptedData that held it; none when it was in plain data
};

// How a key's certificate was found. The public keys are compared
// (keys/key_certificate.h) for every certificate; a local key id ties a key
// to a certificate only where they do not say the keys differ. In order:
//  - localKeyId: the first certificate with the key's local key id whose
//    public key is the key's;
//  - publicKey: else the first whose public key is the key's;
//  - localKeyId: else the first with the key's local key id whose public key
//    cannot be compared with the key's (an SM9 key, a certificate key of a
//    kind not decoded).
enum class Pkcs12KeyMatch {
  none,
  localKeyId,
  publicKey,
};

struct Pkcs12Key {
  PrivateKey key;
  std::optional<std::string> friendlyName;
  std::optional<std::vector<uint8_t>> localKeyId;
  bool shrouded = false;  // a pkcs8ShroudedKeyBag; else a keyBag
  // The scheme that sealed it: the shrouded bag's own, else the
  // encryptedData's that held it; none for a keyBag in plain data.
  std::optional<PbeScheme> scheme;
  std::optional<size_t> certificate;  // index into Pkcs12File::certificates
  Pkcs12KeyMatch match = Pkcs12KeyMatch::none;
  // The keys compared, for the certificate found: matches, or cannotTell
  // (never differs); cannotTell when none was found.
  KeyCertificateMatch certificateMatch = KeyCertificateMatch::cannotTell;
};

// Bags read but not returned.
struct Pkcs12Skipped {
  size_t otherCertificates = 0;  // certBags of another type than X.509
  size_t crls = 0;
  size_t secrets = 0;
  size_t unknown = 0;  // bags of an unknown type
};

struct Pkcs12File {
  std::optional<Pkcs12Mac> mac;  // present when the file has one: it verified
  Pkcs12PasswordForm password = Pkcs12PasswordForm::text;
  std::vector<Pkcs12Content> contents;
  // The schemes of the encrypted parts and keys, each once, in the order
  // first met.
  std::vector<PbeScheme> schemes;
  std::vector<Pkcs12Certificate> certificates;  // in file order
  std::vector<Pkcs12Key> keys;                  // in file order
  Pkcs12Skipped skipped;
};

// The contents of a PFX in DER or BER with `password` (see above). Faults,
// each one error whose message starts "pkcs12: "; C is the place of a
// ContentInfo in the authenticated safe and B that of a bag in it, in the
// order read with nested ones included, both from 1:
//  - a wrong password, only where a MAC says so: "pkcs12: mac verification
//    failed: wrong password" (wrongPassword), once whatever forms were tried
//    (pkcs12PasswordForms tells which);
//  - the structure, with the field's words (malformed): "pkcs12: malformed
//    PFX" (with ": <asn1 message>" when the BER itself is broken), "pkcs12:
//    malformed version", "pkcs12: invalid version N", "pkcs12: malformed
//    authSafe", the messages of readMacData (keys/pkcs12_mac.h), "pkcs12:
//    malformed authenticated safe[: <asn1 message>]", "pkcs12: content C:
//    malformed content info", "... malformed encrypted data", "... malformed
//    safe contents[: <asn1 message>]", "... invalid PBES2 parameters", "...
//    invalid PBE parameters", "pkcs12: content C, bag B: malformed safe
//    bag", "... malformed bag attributes", "... malformed friendly name",
//    "... malformed local key id", "... malformed cert bag", "... malformed
//    shrouded key bag";
//  - what is not supported (unsupported): "pkcs12: public-key integrity mode
//    (signedData) is not supported", "pkcs12: authSafe of unsupported content
//    type (OID: x)", "pkcs12: content C: envelopedData (public-key privacy
//    mode) is not supported", "pkcs12: content C: unsupported content type
//    (OID: x)", "pkcs12: content C: unsupported encryption scheme (OID: x)"
//    (and "pkcs12: content C, bag B: ..." for a key), the "pbes: unsupported
//    ..." messages of keys/pbe.h with their place in front;
//  - the limits (limitExceeded): "pkcs12: more than 1000 contents",
//    "pkcs12: more than 10000 bags", "pkcs12: more than 1000 certificates",
//    "pkcs12: content C, bag B: safe contents nested deeper than 8 levels",
//    one derivation's limit with its place in front ("pkcs12: mac: pbes:
//    iteration count above the limit of N", "pkcs12: content C: pbes: ...",
//    "pkcs12: content C, bag B: pbes: ...", derivationMemoryOverLimit's
//    words among them), and before any derivation the file's total "pkcs12:
//    pbes: key derivation work above the limit of N units", followed by "
//    (无密码与空密码两种形式各计一次)" when each derivation tried once would
//    fit;
//  - an iteration count below 1, with its place in front: "pkcs12: mac:
//    pbes: 迭代次数必须为正数 (N)", "pkcs12: content C: pbes: ...",
//    "pkcs12: content C, bag B: pbes: ..." (malformed);
//  - what the shared readers say, with the place in front: "pkcs12: content
//    C: pbes: decryption error, please verify the password and try again"
//    (decryptionFailed; with a verified MAC, a damaged part or one sealed
//    under another password), "pkcs12: content C, bag B: x509: ..." or "...
//    asn1: ..." for a key that does not read (with readPrivateKeyInfo's
//    kind), "pkcs12: content C, bag B: x509: ..." for a certificate
//    (malformedCertificate).
// `heldElsewhere` is the bytes of other copies of the file the caller holds
// while it reads (as key_material.cpp does: the file as read beside its DER),
// counted with `input` against the memory bound. `allowance`, when given, is
// asked for the work counted before the first derivation (all of it, with its
// tries), and for the keys of an encrypted part once they are counted; its
// refusal is "pkcs12: pbes: 密钥派生需要 N 单位，..." or "pkcs12: content C:
// pbes: ..." (derivationBudgetRefused, limitExceeded).
Result<Pkcs12File> readPkcs12(Bytes input, PasswordView password, uint64_t heldElsewhere = 0,
                              DerivationAllowance* allowance = nullptr);

// Whether `input` begins as a PFX: SEQUENCE { version INTEGER 3, SEQUENCE {
// OID data, ... }, ... }, in BER or DER, from the identifiers and lengths of
// its first fields alone (nothing converted or copied; readPkcs12 reads the
// rest).
bool hasPfxShape(Bytes input);

// Reads the file (readInputFile: "读取文件失败: ..." errors), takes its DER
// from a PEM block, base64 text or the bytes (decodeFile), and reads it with
// readPkcs12, whose `malformed` faults become malformedPkcs12.
Result<Pkcs12File> parsePkcs12File(const std::string& path, PasswordView password);
