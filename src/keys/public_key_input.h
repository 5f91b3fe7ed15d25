// Public keys as they are handed over in a file: a SubjectPublicKeyInfo (DER,
// PEM or base64 text); points as SEC 1 writes them. (Keys typed in hex:
// keys/key_hex.h.)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/error.h"
#include "crypto/curves.h"
#include "base/secure_bytes.h"
#include "der/pem.h"

// How many PEM blocks a file's search for its PUBLIC KEY block looks at.
inline constexpr size_t kMaxPublicKeyPemBlocks = 16;


// An elliptic-curve key read from a SubjectPublicKeyInfo file.
struct SubjectPublicKey {
  ECPublicKey key;
  FileForm form = FileForm::der;  // PEM (its PUBLIC KEY block), base64 text or DER
  bool compressed = false;        // the point was written compressed (02 / 03 || X)
  bool sm2SignOid = false;        // an SM2 key labelled with the signature scheme's OID (kSm2Sign)
};

// The key of a SubjectPublicKeyInfo (RFC 5280), read whole, given as the
// first PEM block labelled PUBLIC KEY among the file's first
// kMaxPublicKeyPemBlocks blocks, else as base64 text, else as DER
// (decodeFile's order). The algorithm is id-ecPublicKey with a named curve of
// crypto/curves.h, or the SM2 OID (or the SM2 signature scheme's, as some
// writers label SM2 keys: sm2SignOid) with the SM2 curve; the point is
// uncompressed or compressed and lies on its curve. Errors, kind
// malformedPublicKey unless said otherwise:
// - "公钥: PEM 块中没有 PUBLIC KEY 块" (notFound) for PEM text
//   without one;
// - "公钥: SubjectPublicKeyInfo 结构有误: <reader's words>" for bytes that
//   are not the structure, or bytes after it;
// - "公钥: 不支持的椭圆曲线 <OID>" (unsupported);
// - "公钥: 这是 RSA 公钥 (2048 位)，不是椭圆曲线公钥" and the
//   like for DSA, Ed25519, Ed448, X25519, X448 (wrongKeyType);
// - "公钥: 未知的公钥算法 <OID>" (unsupported);
// - decodePublicKey's message for a key that does not decode ("x509: failed
//   to unmarshal elliptic curve point", "x509: invalid ECDSA parameters",
//   "x509: unsupported SM2 curve", ...).
Result<SubjectPublicKey> readSubjectPublicKeyInfo(Bytes file);
