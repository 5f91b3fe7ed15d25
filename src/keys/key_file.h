// Private key files (.key): PKCS#8, plain or password-encrypted, DER or PEM.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/bytes.h"
#include "base/error.h"
#include "crypto/curves.h"
#include "der/reader.h"
#include "x509/public_key.h"

enum class PrivateKeyKind {
  SM2,  // an elliptic-curve key on the SM2 curve, under either algorithm OID
  EC,   // an elliptic-curve key on another curve
  RSA,
  Ed25519,
  X25519,
  SM9SignMaster,
  SM9EncryptMaster,
  SM9SignUser,
  SM9EncryptUser,
};

// A key of any kind the reader knows; only elliptic-curve keys are kept, and
// of the others the public key where the private key gives it (to tell
// whether a certificate is the key's: keys/key_certificate.h).
struct PrivateKey {
  PrivateKeyKind kind;
  std::optional<ECPrivateKey> ec;  // set for SM2 and EC
  int modulusBits = 0;             // RSA: the modulus' size
  std::optional<RSAPublicKey> rsa = std::nullopt;  // RSA: the modulus and public exponent of its PKCS#1 fields
  std::optional<std::array<uint8_t, 32>> curve25519 = std::nullopt;  // Ed25519, X25519: derived from the private key
  bool sm2SignOid = false;  // an SM2 key labelled with the signature scheme's OID (kSm2Sign)
};

struct RSAPrivateKeyFacts {
  int modulusBits = 0;
  RSAPublicKey publicKey;  // n and e as the fields hold them (not checked against the primes)
};

// An elliptic-curve scalar as a key file holds it, before it is made a key:
// its curve and D, below the curve's order n (zero is not refused here).
struct ECScalar {
  Curve curve = Curve::SM2;
  BigInt d;  // secret
};

// Reads the file and returns its SM2 private key; every other key is refused.
// D = 0 is read too (the point at infinity), as key-privkey shows it.
// A non-empty password means the file is encrypted; an empty one, plain.
// Errors carry "读取文件失败: " or "解析私钥文件失败: " in front.
Result<SM2PrivateKey> parseKeyFile(const std::string& filePath, const std::string& password);

// A PKCS#8 PrivateKeyInfo of any algorithm this reader knows; an
// elliptic-curve key's D must be in [1, n-1] ("x509: invalid elliptic curve
// private key value" behind the SM2 or EC words). An SM2 key may be labelled
// with the SM2 signature scheme's OID 1.2.156.10197.1.301.1 as some writers
// do (sm2SignOid); parseKeyFile takes only the two key OIDs. A SEC 1 or
// PKCS#1 key in its place is named: "x509: failed to parse private key (use
// readECPrivateKey instead for this key format)".
Result<PrivateKey> readPrivateKeyInfo(Bytes der);

// A PKCS#1 RSAPrivateKey: its fields' syntax is checked, its modulus' size
// and its public part kept. Faults are the DER reader's.
Result<RSAPrivateKeyFacts> readPKCS1PrivateKey(Bytes der);

// ECPrivateKey (SEC 1 C.4): version, the scalar, [0] the curve, [1] the
// public key. Two readings of the one grammar:
// - keyFile, a key inside PKCS#8 as this reader has always taken it: [0]
//   starts with the curve's OID, what follows that OID inside [0], what
//   follows [1] inside the SEQUENCE and what follows the SEQUENCE are not
//   read (other writers' keys with them still open);
// - whole, a SEC 1 key file: [0] and [1] each hold exactly one element (the
//   parameters element may be explicit parameters, a SEQUENCE), and bytes
//   after the SEQUENCE are noted (`trailing`).
enum class Sec1Reading { keyFile, whole };

struct Sec1Fields {
  int64_t version = 0;
  Bytes scalar;
  std::optional<std::string> curve;          // [0]'s named curve
  std::optional<der::Element> parameters;    // whole: the element inside [0]
  std::optional<der::BitString> publicKey;   // inside [1]
  bool trailing = false;                     // whole: bytes after the SEQUENCE
};

Sec1Fields readSec1Fields(der::Reader& in, Sec1Reading reading);

// The scalar the fields give, by the rules of both readings: version 1, the
// curve `curveHint` when given, else [0]'s, one of crypto/curves.h ("x509:
// unknown EC private key version 2", "x509: unknown elliptic curve"
// (unsupported)), D below n ("x509: invalid elliptic curve private key
// value"; zero is not refused here).
Result<ECScalar> ecScalarOf(const Sec1Fields& fields, const std::optional<std::string>& curveHint);

// The key of a scalar, "x509: invalid elliptic curve private key value" for
// D = 0.
Result<ECPrivateKey> privateKeyOfScalar(ECScalar scalar);

// A SEC 1 ECPrivateKey read as a key inside PKCS#8; the curve is `curveHint`
// when given, else the key's own [0]. D must be in [1, n-1]: "x509: invalid elliptic curve private key
// value" otherwise.
Result<ECPrivateKey> readECPrivateKey(Bytes der, const std::optional<std::string>& curveHint);

// The same structure's scalar, D < n; zero is not refused.
Result<ECScalar> readECPrivateKeyScalar(Bytes der, const std::optional<std::string>& curveHint);
