// SEC 1 private key files: an ECPrivateKey in DER, or in PEM under the EC
// PRIVATE KEY or SM2 PRIVATE KEY label (OpenSSL 3 writes SM2 keys under the
// latter), after an optional EC PARAMETERS or SM2 PARAMETERS block, plain or
// with OpenSSL's legacy PEM encryption (Proc-Type and DEK-Info headers).
#pragma once

#include <cstddef>
#include <string>

#include "base/bytes.h"
#include "base/error.h"
#include "crypto/curves.h"
#include "der/pem.h"

// How many PEM blocks the search for the key block looks at.
inline constexpr size_t kMaxSec1PemBlocks = 16;
// The longest privateKey OCTET STRING read: twice the widest scalar (P-521's
// 66 bytes), room for any zero padding a writer adds.
inline constexpr size_t kMaxSec1ScalarBytes = 132;

struct Sec1Key {
  ECPrivateKey key;               // D and D·G; D in [1, n-1]
  FileForm form = FileForm::der;  // pem or der
  std::string label;              // the key block's label; empty for DER
  bool curveFromParameters = false;  // the key has no [0]: its curve is the PARAMETERS block's
  bool publicKeyStored = false;      // the key carries its public point ([1]), and it is D·G
  std::string encryption;            // the legacy PEM cipher ("AES-256-CBC"); empty for a plain key
};

// The SEC 1 key of `file`, given as PEM (the first EC PRIVATE KEY or SM2
// PRIVATE KEY block among the first kMaxSec1PemBlocks blocks, and the last
// EC PARAMETERS or SM2 PARAMETERS block before it, if any) or, for a file
// without PEM blocks, as DER; read whole. The curve is the key's [0] or,
// when it has none, the parameters block's named curve; both present must
// agree. A stored public key ([1], uncompressed or compressed) must be D·G.
// A legacy-encrypted block (Proc-Type: 4,ENCRYPTED; DEK-Info AES-128-CBC,
// AES-192-CBC, AES-256-CBC, DES-EDE3-CBC, DES-CBC or SM4-CBC; key from
// OpenSSL's EVP_BytesToKey with MD5, one round, the IV's first 8 bytes as
// salt) is decrypted with `password` (bytes as given; empty means none); a
// plain key does not use it.
// Errors, kind malformedKey unless said otherwise:
// - "SEC 1: PEM 块中没有 EC PRIVATE KEY 或 SM2 PRIVATE KEY 块" (notFound);
// - readECPrivateKey's messages for the structure, its version and curve
//   ("x509: failed to parse EC private key: asn1: ...", "x509: failed to
//   parse private key (use readPrivateKeyInfo instead for this key format)",
//   "x509: unknown EC private key version 2", "x509: unknown elliptic curve"
//   (unsupported)), and "x509: invalid elliptic curve private key value" for
//   D = 0 or D >= n;
// - "SEC 1: 密钥之后还有多余的数据", "SEC 1: 私钥超过 132 字节";
// - "SEC 1: 不支持显式的曲线参数" (unsupported);
// - "SEC 1: EC PARAMETERS 块有误" (its label as given), "SEC 1: 参数块指定的曲线与
//   密钥的不同", "x509: unsupported SM2 curve" (an SM2 PRIVATE KEY block with a
//   key on another curve);
// - "SEC 1: 其中存放的公钥无效", "SEC 1: 其中存放的公钥与私钥不匹配" (keyMismatch);
// - "SEC 1: 密钥已加密 (AES-256-CBC)，需要密码" (missingOption), "SEC 1: 不支持的
//   PEM 加密 AES-128-OFB" (the name only when it is letters, digits and dashes;
//   unsupported), "SEC 1: 不支持的 Proc-Type 头" (unsupported), "SEC 1: DEK-Info
//   头有误", "SEC 1: DES-CBC 需要 OpenSSL 的 legacy 提供者，但无法加载"
//   (unsupported), "SEC 1: 解密失败，请检查密码后重试" (decryptionFailed: bad
//   padding, or plaintext that is no key).
Result<Sec1Key> readSec1Key(Bytes file, Bytes password = {});
