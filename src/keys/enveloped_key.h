// The SM2 enveloped key of the dual-certificate system (GM/T 0009
// SM2EnvelopedKey): the encryption key pair a CA's key management centre
// returns sealed for the holder's signing key. Reading it, and opening it with
// the signing key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "crypto/bigint.h"
#include "crypto/curves.h"
#include "der/pem.h"

// The longest SM2-encrypted symmetric key read (SM4 takes 16 bytes).
inline constexpr size_t kMaxEnvelopeSymmetricKeyBytes = 64;
// The encrypted private key is the 32-byte scalar, or a 64-byte field with
// the scalar right-aligned behind zeros.
inline constexpr size_t kEnvelopeScalarBytes = 32;
inline constexpr size_t kEnvelopeScalarFieldBytes = 64;

// SM2Cipher: C1 = (x, y), C3 = hash, C2 = cipherText.
struct SM2Cipher {
  BigInt x;
  BigInt y;
  std::vector<uint8_t> hash;        // 32 bytes
  std::vector<uint8_t> cipherText;  // 1 to kMaxEnvelopeSymmetricKeyBytes bytes
};

struct EnvelopedKey {
  std::string symmetricAlgorithm;             // symAlgID's OID, dotted
  std::vector<uint8_t> symmetricParameters;   // its parameters element (tag included); empty when absent
  SM2Cipher symmetricKey;                     // symEncryptedKey
  ECPublicKey publicKey;                      // sm2PublicKey: a point of the SM2 curve
  std::vector<uint8_t> encryptedPrivateKey;   // sm2EncryptedPrivateKey: 32 or 64 bytes
  FileForm form = FileForm::der;              // PEM (any label), base64 text or DER
};

// The SM2EnvelopedKey of `file` (decodeFile's forms: the first PEM block of
// any label, base64 text, DER), read whole:
//   SEQUENCE { AlgorithmIdentifier, SM2Cipher SEQUENCE { INTEGER x, INTEGER
//   y, OCTET STRING hash, OCTET STRING cipherText }, BIT STRING publicKey,
//   BIT STRING encryptedPrivateKey }.
// Errors, kind malformedEnvelope: "数字信封: SM2EnvelopedKey 结构有误: <reader's
// words>"; "数字信封: SM2 密文的点不在 SM2 曲线上"; "数字信封: SM2 密文的杂凑值是 20 字节，
// 应为 32 字节"; "数字信封: SM2 密文为空"; "数字信封: SM2 密文超过 64 字节"; "数字信封:
// 其中的公钥不是 SM2 曲线上的未压缩点"; "数字信封: 加密的私钥是 48 字节，应为 32 或 64 字节";
// "数字信封: 加密私钥的 BIT STRING 有未用的位".
Result<EnvelopedKey> readEnvelopedKey(Bytes file);

// The enclosed key pair: the symmetric key SM2-decrypted with `signingKey`
// (GB/T 32918.4 with SM3), the private key field SM4-decrypted with it (ECB,
// no padding), the scalar's point checked against the enclosed public key.
// The symmetric algorithm is SM4 (1.2.156.10197.1.104) or its ECB arc
// (.104.1), with no parameters or NULL. Errors:
// - "数字信封: 签名私钥不是 SM2 密钥" (wrongKeyType);
// - "数字信封: 不支持的对称算法 (OID: 1.2.3)" (unsupported);
// - "数字信封: 此签名私钥解不开这个信封：信封是为另一个密钥封装的，或已损坏" (keyMismatch:
//   the SM3 check failed);
// - "数字信封: 其中的私钥与其中的公钥不匹配" (keyMismatch);
// - malformedEnvelope: "数字信封: ECB 模式的 SM4 不带参数", "数字信封: SM2 密文有误",
//   "数字信封: 对称密钥是 24 字节，SM4 的密钥是 16 字节", "数字信封: 加密的私钥是 48 字节，应为
//   32 或 64 字节", "数字信封: 64 字节的私钥字段不以 32 个零字节开头", "数字信封: 其中的私钥
//   不是有效的 SM2 标量" (zero, or not below n).
Result<ECPrivateKey> openEnvelopedKey(const EnvelopedKey& envelope, const ECPrivateKey& signingKey);
