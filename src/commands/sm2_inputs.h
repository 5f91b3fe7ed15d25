// What the SM2 commands take: the key through the one key pipeline, the
// identifier, the data (as a stream), and values people send (signatures,
// ciphertexts) as text or files.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/error.h"
#include "base/secure_bytes.h"
#include "commands/commands.h"
#include "crypto/sm2.h"
#include "facts/sm2_facts.h"
#include "keys/sm2_value_text.h"

// The identifier of --sm2-id ("" is the empty one), else the default
// 1234567812345678. Error: "--sm2-id 太长: N 字节 (最多 8191 字节)".
Result<Sm2IdFacts> sm2IdOf(const Options& options);

// The private key of -f or -k (exactly one of them; a file's key chosen with
// --index), an SM2 key. Errors: chooseKey's, the pipeline's, "只能给出 -f 和 -k
// 中的一个", "这是 P-256 曲线的密钥：SM2 的签名和加密只用 SM2 曲线的密钥" (kind
// wrongKeyType).
Result<ECPrivateKey> sm2PrivateKeyInput(const Options& options, Sm2KeyFacts& facts);

// The public key of -f, -k, --cert (with --cert-pass) or --pub (exactly one):
// a private key's public key (chosen with --index), a public key, or the
// first certificate's key. Errors as sm2PrivateKeyInput's, "文件中没有公钥: <kind>",
// "证书的公钥不是椭圆曲线密钥".
Result<ECPublicKey> sm2PublicKeyInput(const Options& options, Sm2KeyFacts& facts);

// Whether one of --data, --data-hex and --in was given.
bool hasData(const Options& options);

// The data of --data, --data-hex or --in (exactly one) given to `consume`
// piece by piece, a file as it is read (any size, flat memory); its facts.
// Errors: "只能给出 --data、--data-hex、--in 中的一个", "无效的 --data-hex: ...",
// the file's. With `limit` above 0, a file longer than that is refused
// (streamFile's error, with a summary naming the limit).
Result<Sm2DataFacts> feedData(const Options& options, const std::function<void(Bytes)>& consume, uint64_t limit = 0);

// The data held whole (sm2-encrypt), at most `limit` bytes; its facts in
// `facts`.
Result<SecureBytes> readData(const Options& options, uint64_t limit, Sm2DataFacts& facts);

// A value given as VALUE (hex or base64 text) or @FILE (text, or raw bytes),
// for the option `option`; its facts. Errors: "<option>: 值为空", "<option>:
// 既不是十六进制也不是 base64 ...", the file's.
Result<DecodedValue> valueOf(std::string_view option, const std::string& given, Sm2ValueFacts& facts);

// The words of a value no reader of its kind takes: the reader's, after
// "既不是十六进制或 base64 文本，也不是<what>的结构: " when it came as a file of text
// that is neither (raw bytes that read as text, not a binary structure).
std::string notAValue(const DecodedValue& value, std::string_view what, const std::string& readerWords);

// --digest: 32 bytes in hex. Error: "--digest 是 32 字节 (64 个十六进制数字)，而不是 N 字节".
Result<Sm2Digest> digestOf(const std::string& hex);

// e = SM3(Z || M) of the data: Z first, then each piece.
class MessageDigest {
 public:
  explicit MessageDigest(const Sm2Bytes32& z) { hasher_.add(z); }
  void add(Bytes piece) { hasher_.add(piece); }
  Sm2Digest finish() { return hasher_.finish(); }

 private:
  Sm3Hasher hasher_;
};
