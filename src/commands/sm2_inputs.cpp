/*
 * Turns the options of the SM2 commands into checked keys, identifiers, data and values, and
 * records in the caller's facts where each came from. A key passes through three steps: keyOption
 * picks the single source, materialOf opens it, and the public or private function takes a key out
 * and insists on the SM2 curve. Data flows through feedData to a consumer, and readData is the
 * consumer that gathers it whole. Signatures and ciphertexts go through valueOf, with notAValue
 * wording the error if a later reader rejects them.
 */
#include "commands/sm2_inputs.h"

#include <utility>
#include <variant>

#include "commands/key_sources.h"
#include "display/algorithm_names.h"
#include "display/names.h"
#include "keys/key_hex.h"
#include "os/files.h"
#include "text/hex.h"
#include "text/utf8.h"

namespace {

// Only SM2 keys: another curve's, in one line.
Result<void> requireSm2(Curve curve) {
  if (curve == Curve::SM2) return {};
  return fail("这是 " + std::string(curveName(curve)) + " 曲线的密钥：SM2 的签名和加密只用 SM2 曲线的密钥",
              ErrorKind::wrongKeyType);
}

// Which of the key options was given: exactly one.
struct KeyOption {
  // Also the tag by which materialOf chooses how to open the source, so the spellings there and in
  // keyOption must agree.
  std::string_view option;
  // Points into the Options passed in, which must outlive this; null for -k, which has no file.
  const std::string* path = nullptr;  // the file options'
};

// Collects what was given and accepts exactly one: none is missingOption, two or more are
// invalidArgument. --cert and --pub count only on the public side, so a private-key command does
// not see them here.
Result<KeyOption> keyOption(const Options& options, bool publicSide) {
  std::vector<KeyOption> given;
  if (!options.filePath.empty()) given.push_back({"-f", &options.filePath});
  if (!options.keyHex.empty()) given.push_back({"-k", nullptr});
  if (publicSide && options.certPath) given.push_back({"--cert", &*options.certPath});
  if (publicSide && options.pubPath) given.push_back({"--pub", &*options.pubPath});
  if (given.size() == 1) return given.front();
  const std::string which = publicSide ? "-f、-k、--cert、--pub" : "-f 和 -k";
  if (given.empty()) return fail("请用 " + which + " 中的一个给出密钥", ErrorKind::missingOption);
  return fail("只能给出 " + which + " 中的一个", ErrorKind::invalidArgument);
}

Result<KeyMaterial> materialOf(const Options& options, const KeyOption& option, Sm2KeyFacts& facts) {
  facts.option = std::string(option.option);
  if (option.path) facts.path = *option.path;
  std::optional<MaterialKind> kind;
  // -k goes through openInput, which reads the hex from options itself; keyOption has by then
  // ruled out -f. The file options name their path, and only --cert asks for the certificate
  // password.
  Result<KeyMaterial> material = option.option == "-k"    ? openInput(options, &kind)
                                 : option.option == "-f"  ? openFile(*option.path, options, &kind)
                                                          : openFile(*option.path, options, &kind, option.option == "--cert"
                                                                                                      ? PasswordFor::cert
                                                                                                      : PasswordFor::input);
  // Recorded before the caller looks at the result, so the kind is kept even if opening failed
  // after recognition.
  if (kind) facts.kind = *kind;
  return material;
}

}  // namespace

// An identifier given as "" is used as it is and does not become the default; the flag is true
// only for the default.
Result<Sm2IdFacts> sm2IdOf(const Options& options) {
  if (!options.sm2Id) return Sm2IdFacts{std::string(kDefaultSm2Id), true};
  // Counted in bytes, not characters. 8191 bytes are 65528 bits, which fits the 16-bit length
  // hashed into Z_A; 8192 would be 65536 and would not.
  if (options.sm2Id->size() > kMaxSm2IdBytes) {
    return fail("--sm2-id 太长: " + std::to_string(options.sm2Id->size()) + " 字节 (最多 " +
                    std::to_string(kMaxSm2IdBytes) + " 字节)",
                ErrorKind::invalidArgument);
  }
  return Sm2IdFacts{*options.sm2Id, false};
}

Result<ECPrivateKey> sm2PrivateKeyInput(const Options& options, Sm2KeyFacts& facts) {
  auto option = keyOption(options, false);
  if (!option) return fail(std::move(option.error()));
  auto material = materialOf(options, *option, facts);
  if (!material) return fail(std::move(material.error()));
  auto chosen = chooseKey(*material, options);
  if (!chosen) return fail(std::move(chosen.error()));
  // The index is noted only when there was a choice to make.
  if (material->keys.size() > 1) facts.keyIndex = *chosen;
  ECPrivateKey key = std::move(material->keys[*chosen].key);
  facts.publicKey = key.publicKey();
  if (auto ok = requireSm2(key.curve()); !ok) return fail(std::move(ok.error()));
  return key;
}

// Looks for private keys first, then a bare public key, then the first certificate. The order
// matters for material holding several of these: a private key with its certificate gives the
// private key's public half.
Result<ECPublicKey> sm2PublicKeyInput(const Options& options, Sm2KeyFacts& facts) {
  auto option = keyOption(options, true);
  if (!option) return fail(std::move(option.error()));
  auto material = materialOf(options, *option, facts);
  if (!material) return fail(std::move(material.error()));
  std::optional<ECPublicKey> key;
  if (!material->keys.empty()) {
    auto chosen = chooseKey(*material, options);
    if (!chosen) return fail(std::move(chosen.error()));
    if (material->keys.size() > 1) facts.keyIndex = *chosen;
    key = material->keys[*chosen].key.publicKey();
  } else if (material->publicKey) {
    key = material->publicKey;
  } else if (!material->certificates.empty()) {
    // The certificate's key is a variant; get_if gives null when it holds another key type.
    const auto* ec = std::get_if<ECPublicKey>(&material->certificates.front().publicKey);
    if (ec == nullptr) return fail("证书的公钥不是椭圆曲线密钥", ErrorKind::wrongKeyType);
    key = *ec;
  } else {
    return fail("文件中没有公钥: " + std::string(materialKindName(material->kind)), ErrorKind::notFound);
  }
  facts.publicKey = *key;
  if (auto ok = requireSm2(key->curve); !ok) return fail(std::move(ok.error()));
  return std::move(*key);
}

// Tests presence, not content: --data "" counts as data, an empty message.
bool hasData(const Options& options) { return options.dataText || options.dataHex || options.inPath; }

// Expects at least one source: with neither text nor hex, inPath is dereferenced directly.
// cmdSm2Digest asks hasData first for this reason.
Result<Sm2DataFacts> feedData(const Options& options, const std::function<void(Bytes)>& consume, uint64_t limit) {
  const int given = (options.dataText ? 1 : 0) + (options.dataHex ? 1 : 0) + (options.inPath ? 1 : 0);
  if (given > 1) return fail("只能给出 --data、--data-hex、--in 中的一个", ErrorKind::invalidArgument);
  Sm2DataFacts facts;
  if (options.dataText) {
    facts.source = Sm2DataSource::text;
    facts.length = options.dataText->size();
    // Checked before consume, so text over the limit never reaches the caller. A limit of 0 means
    // none.
    if (limit > 0 && facts.length > limit) {
      return fail("--data 超过 " + std::to_string(limit >> 20) + " MiB 的上限", ErrorKind::limitExceeded);
    }
    consume(asBytes(*options.dataText));
    return facts;
  }
  if (options.dataHex) {
    facts.source = Sm2DataSource::hex;
    std::string digits;
    // An empty value skips normalising and goes to the decoder as no digits.
    if (!options.dataHex->empty()) {
      auto normal = normaliseHexText(*options.dataHex);
      if (!normal) return fail(wrap("无效的 --data-hex", normal.error()));
      digits = std::move(*normal);
    }
    auto bytes = hexDecode<SecureBytes>(digits);
    // Wiped before the result is tested, so the failing path clears the digits too.
    wipeString(digits);
    if (!bytes) return fail(wrap("无效的 --data-hex", bytes.error()));
    facts.length = bytes->size();
    consume(*bytes);
    return facts;
  }
  facts.source = Sm2DataSource::file;
  facts.file = *options.inPath;
  // Pieces may have been consumed before a read error, so a caller must drop what it gathered when
  // this fails, as readData does.
  auto length = streamFile(*options.inPath, limit, consume);
  if (!length) {
    Error e = std::move(length.error());
    // Only the size fault gets a new summary; other file errors keep their own. A limit of
    // 16777216 is shown as 16 MiB.
    if (e.fileFault == FileFault::tooLarge) {
      e.summary = "--in 的文件超过 " + std::to_string(limit >> 20) + " MiB：SM2 加密和解密只处理不超过 " +
                  std::to_string(limit >> 20) + " MiB 的数据 (它用于密钥和短消息)";
    }
    return fail(wrap("读取 --in 失败", e));
  }
  facts.length = *length;
  return facts;
}

Result<SecureBytes> readData(const Options& options, uint64_t limit, Sm2DataFacts& facts) {
  SecureBytes data;
  auto read = feedData(
      options, [&](Bytes piece) { data.insert(data.end(), piece.begin(), piece.end()); }, limit);
  if (!read) return fail(std::move(read.error()));
  // Assigned on success only, so a failed read leaves the caller's facts untouched.
  facts = std::move(*read);
  return data;
}

Result<DecodedValue> valueOf(std::string_view option, const std::string& given, Sm2ValueFacts& facts) {
  const std::string name(option);
  Result<DecodedValue> value;
  // '@' belongs to neither the hex nor the base64 alphabet, so it cannot begin a value given as
  // text.
  if (!given.empty() && given[0] == '@') {
    const std::string path = given.substr(1);
    facts.file = path;
    auto content = readInputFile(path);
    if (!content) return fail(wrap(name, content.error()));
    value = decodeValueFile(*content);
  } else {
    value = decodeValueText(given);
  }
  if (!value) return fail(wrap(name, value.error()));
  facts.encoding = value->encoding;
  facts.length = value->bytes.size();
  return value;
}

namespace {

// Text, not a binary structure: UTF-8 without control characters other
// than blanks and line breaks (DER has some in every header).
bool looksLikeText(Bytes bytes) {
  for (uint8_t b : bytes) {
    // Bytes from 0x80 up pass here and are left to the UTF-8 check.
    if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') return false;
  }
  return isValidUtf8(asText(bytes));
}

}  // namespace

std::string notAValue(const DecodedValue& value, std::string_view what, const std::string& readerWords) {
  // A value decoded from hex or base64 keeps the reader's words, since its text form was already
  // understood.
  if (value.encoding != ValueEncoding::raw || !looksLikeText(value.bytes)) return readerWords;
  return "既不是十六进制或 base64 文本，也不是" + std::string(what) + "的结构: " + readerWords;
}

Result<Sm2Digest> digestOf(const std::string& hex) {
  auto normal = normaliseHexText(hex);
  if (!normal) return fail(wrap("无效的 --digest", normal.error()));
  auto bytes = hexDecode(*normal);
  if (!bytes) return fail(wrap("无效的 --digest", bytes.error()));
  // Must come before the copy, whose target has a fixed size: 62 digits decode to 31 bytes and are
  // refused here.
  if (bytes->size() != 32) {
    return fail("--digest 是 32 字节 (64 个十六进制数字)，而不是 " + std::to_string(bytes->size()) + " 字节",
                ErrorKind::invalidArgument);
  }
  Sm2Digest e{};
  std::copy(bytes->begin(), bytes->end(), e.begin());
  return e;
}
