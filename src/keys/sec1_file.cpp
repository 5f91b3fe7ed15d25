/*
 * Reads a SEC 1 elliptic-curve private key from bare DER or from a PEM block, including blocks
 * encrypted through their own PEM headers. readSec1Key drives the steps in order: keyInput picks
 * the key block and the parameters block before it, legacyEncryption interprets the headers,
 * decryptLegacy recovers the DER, and readKey parses it, settles the curve and compares the stored
 * public key. KeyInput carries the label, form and parameters past the decryption, so readKey
 * treats plain and encrypted keys alike. Bad input comes back as an error, not an exception.
 */
#include "keys/sec1_file.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "crypto/ciphers.h"
#include "crypto/pbkdf.h"
#include "base/secure_bytes.h"
#include "der/reader.h"
#include "keys/key_file.h"
#include "text/hex.h"

namespace {

constexpr std::array<std::string_view, 2> kKeyLabels = {"EC PRIVATE KEY", "SM2 PRIVATE KEY"};
constexpr std::array<std::string_view, 2> kParameterLabels = {"EC PARAMETERS", "SM2 PARAMETERS"};
constexpr std::string_view kSm2KeyLabel = "SM2 PRIVATE KEY";

constexpr std::string_view kDecryptionError = "SEC 1: 解密失败，请检查密码后重试";

std::unexpected<Error> malformed(std::string message) { return fail(std::move(message), ErrorKind::malformedKey); }

template <size_t N>
bool oneOf(std::string_view label, const std::array<std::string_view, N>& labels) {
  return std::ranges::find(labels, label) != labels.end();
}

// ---- the key's DER ----

// The key's bytes, its block's headers and where they came from.
struct KeyInput {
  // Still ciphertext when the headers announce encryption, which is why readKey gets the DER to
  // parse as a separate argument.
  SecureBytes der;
  FileForm form = FileForm::der;
  // Empty for bare DER, so readKey's check of the SM2 label does not apply there.
  std::string label;
  std::vector<PemHeader> headers;
  std::optional<PemBlock> parameters;  // the last parameters block before the key block
};

// Stops at the first key block, so a parameters block after it is not seen. Blocks with other
// labels are skipped: in a file of CERTIFICATE, EC PARAMETERS, EC PRIVATE KEY, the second is kept
// and the third returned.
Result<KeyInput> keyInput(Bytes file) {
  PemBlocks pem = pemBlocks(file, kMaxSec1PemBlocks);
  KeyInput in;
  // Bytes without PEM blocks go on as DER unexamined; if they are something else, readKey refuses
  // them.
  if (pem.blocks.empty()) {
    in.der.assign(file.begin(), file.end());
    return in;
  }
  for (PemBlock& block : pem.blocks) {
    if (oneOf(block.label, kParameterLabels)) {
      in.parameters = std::move(block);
    } else if (oneOf(block.label, kKeyLabels)) {
      in.der = std::move(block.body);
      in.form = FileForm::pem;
      in.label = std::move(block.label);
      in.headers = std::move(block.headers);
      return in;
    }
  }
  return fail("SEC 1: PEM 块中没有 EC PRIVATE KEY 或 SM2 PRIVATE KEY 块", ErrorKind::notFound);
}

// ---- legacy PEM encryption ----

struct LegacyCipher {
  std::string_view name;  // as DEK-Info names it
  BlockCipher cipher;
};

constexpr std::array<LegacyCipher, 6> kLegacyCiphers = {{
    {"AES-128-CBC", BlockCipher::aes128},
    {"AES-192-CBC", BlockCipher::aes192},
    {"AES-256-CBC", BlockCipher::aes256},
    {"DES-EDE3-CBC", BlockCipher::desEde3},
    {"DES-CBC", BlockCipher::des},
    {"SM4-CBC", BlockCipher::sm4},
}};

// The salt is the IV's first bytes.
constexpr size_t kSaltBytes = 8;
// DEK-Info names longer than this, or with other characters than letters,
// digits and dashes, are not repeated in messages.
constexpr size_t kMaxShownCipherName = 32;

// Folds ASCII letters only, so the result does not depend on the locale. Lengths must agree too:
// "AES-128" does not match "AES-128-CBC".
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    const auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    return up(x) == up(y);
  });
}

// The name comes from the file, so this keeps line breaks and control characters out of the error
// message.
bool isShowableName(std::string_view name) {
  return !name.empty() && name.size() <= kMaxShownCipherName && std::ranges::all_of(name, [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

// The name must match in case as well, and the first of several equal headers wins. The pointer
// refers into `headers` and holds only while that vector is unchanged.
const PemHeader* header(const std::vector<PemHeader>& headers, std::string_view name) {
  auto it = std::ranges::find_if(headers, [&](const PemHeader& h) { return h.name == name; });
  return it == headers.end() ? nullptr : &*it;
}

// The encryption a block's headers announce: none, or its cipher and IV.
struct LegacyEncryption {
  // Points into kLegacyCiphers, which lives as long as the program. Null means the block is not
  // encrypted, and decryptLegacy must not be called then.
  const LegacyCipher* cipher = nullptr;
  std::vector<uint8_t> iv;
};

// Neither header means a plain key. One without the other is an error, except that an unknown
// Proc-Type value is reported as unsupported before a missing DEK-Info is noticed.
Result<LegacyEncryption> legacyEncryption(const std::vector<PemHeader>& headers) {
  const PemHeader* procType = header(headers, "Proc-Type");
  const PemHeader* dekInfo = header(headers, "DEK-Info");
  if (!procType && !dekInfo) return LegacyEncryption{};
  if (!procType) return malformed("SEC 1: DEK-Info 头有误");
  if (procType->value != "4,ENCRYPTED") return fail("SEC 1: 不支持的 Proc-Type 头", ErrorKind::unsupported);
  if (!dekInfo) return malformed("SEC 1: DEK-Info 头有误");

  const std::string_view info = dekInfo->value;
  const size_t comma = info.find(',');
  // Without a comma substr takes the whole value, so the cipher is judged first: "FOO" alone is
  // unsupported, while "AES-128-CBC" alone is malformed for want of its IV.
  const std::string_view name = info.substr(0, comma);
  const auto known = std::ranges::find_if(kLegacyCiphers, [&](const LegacyCipher& c) { return equalsIgnoringCase(c.name, name); });
  if (known == kLegacyCiphers.end()) {
    return fail(isShowableName(name) ? "SEC 1: 不支持的 PEM 加密 " + std::string(name)
                                     : std::string("SEC 1: 不支持的 PEM 加密"),
                ErrorKind::unsupported);
  }
  if (comma == std::string_view::npos) return malformed("SEC 1: DEK-Info 头有误");
  auto iv = hexDecode(info.substr(comma + 1));
  // The IV must fill one block: 32 hex digits for AES and SM4, 16 for DES and Triple-DES. This
  // also guarantees the 8 bytes decryptLegacy takes as the salt.
  if (!iv || iv->size() != blockSize(known->cipher)) return malformed("SEC 1: DEK-Info 头有误");
  return LegacyEncryption{&*known, std::move(*iv)};
}

// OpenSSL's EVP_BytesToKey with MD5 and one round: D1 = MD5(password ||
// salt), Di = MD5(Di-1 || password || salt), the key their concatenation.
SecureBytes bytesToKey(Bytes password, Bytes salt, size_t length) {
  // MD5 gives 16 bytes a round. AES-256 needs 32 and takes two rounds; DES-EDE3 needs 24, so two
  // rounds run and the resize drops the last 8 bytes.
  SecureBytes key;
  SecureBytes previous;
  while (key.size() < length) {
    SecureBytes input(previous.begin(), previous.end());
    input.insert(input.end(), password.begin(), password.end());
    // PBKDF1 with one iteration is a single hash of password || salt. Passing the previous digest
    // and the password together as its password therefore yields MD5(previous || password ||
    // salt).
    auto block = pbkdf1(HashAlgorithm::md5, input, salt, 1, digestLength(HashAlgorithm::md5));
    if (!block) throw InternalFailure{"pbkdf1"};  // MD5 is always offered
    previous = std::move(*block);
    key.insert(key.end(), previous.begin(), previous.end());
  }
  key.resize(length);
  return key;
}

Result<SecureBytes> decryptLegacy(const LegacyEncryption& e, Bytes body, Bytes password) {
  const BlockCipher c = e.cipher->cipher;
  // The IV serves twice: its first 8 bytes salt the key derivation, and the whole of it starts the
  // CBC chain.
  const SecureBytes key = bytesToKey(password, Bytes(e.iv).first(kSaltBytes), keyLength(c));
  auto plain = cbcDecryptUnpadded(c, key, e.iv, body);
  if (plain) return std::move(*plain);
  // Told apart from a padding failure so that the user is not sent to check a password that may be
  // right.
  if (plain.error().kind == UnpadFault::Kind::unavailable) {
    return fail("SEC 1: " + std::string(e.cipher->name) + " 需要 OpenSSL 的 legacy 提供者，但无法加载",
                ErrorKind::unsupported);
  }
  return fail(std::string(kDecryptionError), ErrorKind::decryptionFailed);
}

// ---- the ECPrivateKey ----

// The named curve of a parameters block (ECParameters: only the namedCurve
// choice is taken).
Result<std::string> parametersBlockCurve(const PemBlock& block) {
  der::Status status;
  der::Reader in(block.body, status);
  // Explicit parameters begin with a SEQUENCE, a named curve with an OID. Looking ahead gives the
  // former their own message; oid() would merely fail on them.
  if (in.peek(der::kSequence)) return fail("SEC 1: 不支持显式的曲线参数", ErrorKind::unsupported);
  std::string oid = in.oid();
  in.expectEnd();
  if (status.failed()) return malformed("SEC 1: " + block.label + " 块有误");
  return oid;
}

// The key of `der`, found as `input` says (its der is not read: `der` is
// that or its decryption).
Result<Sec1Key> readKey(Bytes der, const KeyInput& input, bool decrypted) {
  der::Status status;
  der::Reader in(der, status);
  const Sec1Fields f = readSec1Fields(in, Sec1Reading::whole);
  if (status.failed()) {
    // With a wrong password the plaintext is no key at all.
    if (decrypted) return fail(std::string(kDecryptionError), ErrorKind::decryptionFailed);
    // The words of the structure as a key inside PKCS#8 is read, when that
    // reading fails too.
    auto theirs = readECPrivateKeyScalar(der, std::nullopt);
    if (!theirs) return fail(std::move(theirs.error()).within(ErrorKind::malformedKey));
    return malformed("x509: failed to parse EC private key: " + status.message());
  }
  // Here the structure itself has parsed, so even after decryption this is reported as a damaged
  // key and not as a wrong password.
  if (f.trailing) return malformed("SEC 1: 密钥之后还有多余的数据");
  if (f.scalar.size() > kMaxSec1ScalarBytes) {
    return malformed("SEC 1: 私钥超过 " + std::to_string(kMaxSec1ScalarBytes) + " 字节");
  }
  // Explicit parameters are refused here, before the fallback below that takes a [0] without a
  // readable curve OID.
  if (f.parameters && f.parameters->tag == der::kSequence) {
    return fail("SEC 1: 不支持显式的曲线参数", ErrorKind::unsupported);
  }

  bool curveFromParameters = false;
  std::optional<std::string> hint;
  // The block's curve is used only when the key names none, and then becomes the hint. If both
  // name one they must agree. A parameters block that cannot be read is an error even when the key
  // has its own curve.
  if (input.parameters) {
    auto named = parametersBlockCurve(*input.parameters);
    if (!named) return std::unexpected(std::move(named.error()));
    if (!f.parameters) {
      hint = std::move(*named);
      curveFromParameters = true;
    } else if (f.curve && *f.curve != *named) {
      return malformed("SEC 1: 参数块指定的曲线与密钥的不同");
    }
  }

  // A [0] of another element: the words of the PKCS#8 reading, which takes
  // its curve's OID there.
  auto scalar = f.parameters && !f.curve ? readECPrivateKeyScalar(der, hint) : ecScalarOf(f, hint);
  if (!scalar) return fail(std::move(scalar.error()).within(ErrorKind::malformedKey));
  auto key = privateKeyOfScalar(std::move(*scalar));
  if (!key) return fail(std::move(key.error()).within(ErrorKind::malformedKey));
  // The check runs one way: a block labelled SM2 must hold an SM2 key, but an SM2 key under the EC
  // label is accepted.
  if (input.label == kSm2KeyLabel && key->publicKey().curve != Curve::SM2) return malformed("x509: unsupported SM2 curve");
  if (f.publicKey) {
    // Decoded on the private key's curve and compared as points, so a compressed and an
    // uncompressed encoding of one point are equal. A BIT STRING with unused bits counts as an
    // invalid point.
    const auto stored = f.publicKey->unusedBits == 0 ? decodePoint(key->curve(), f.publicKey->bytes) : std::nullopt;
    if (!stored) return malformed("SEC 1: 其中存放的公钥无效");
    if (!(*stored == key->publicKey())) {
      return fail("SEC 1: 其中存放的公钥与私钥不匹配", ErrorKind::keyMismatch);
    }
  }
  // `encryption` starts empty; readSec1Key fills it in for a key that was encrypted.
  return Sec1Key{.key = std::move(*key),
                 .form = input.form,
                 .label = input.label,
                 .curveFromParameters = curveFromParameters,
                 .publicKeyStored = f.publicKey.has_value(),
                 .encryption = {}};
}

}  // namespace

Result<Sec1Key> readSec1Key(Bytes file, Bytes password) {
  auto input = keyInput(file);
  if (!input) return std::unexpected(std::move(input.error()));
  auto encryption = legacyEncryption(input->headers);
  if (!encryption) return std::unexpected(std::move(encryption.error()));
  // The password is ignored for a plain key, and structural errors are then described in detail.
  if (!encryption->cipher) return readKey(input->der, *input, false);

  const std::string_view cipherName = encryption->cipher->name;
  // An empty password counts as none given, so an encrypted key gets a request for one and no
  // decryption is tried.
  if (password.empty()) {
    return fail("SEC 1: 密钥已加密 (" + std::string(cipherName) + ")，需要密码",
                ErrorKind::missingOption);
  }
  auto plain = decryptLegacy(*encryption, input->der, password);
  if (!plain) return std::unexpected(std::move(plain.error()));
  // About one wrong password in 256 still leaves padding that looks valid, for instance a last
  // byte of 01. Passing true lets readKey report the garbage that follows as a failed decryption.
  auto key = readKey(*plain, *input, true);
  if (!key) return key;
  // The table's spelling is reported, not the file's: a header saying "aes-128-cbc" shows as
  // "AES-128-CBC".
  key->encryption = cipherName;
  return key;
}
