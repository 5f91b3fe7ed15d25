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
// private key value" behind the SM2 or EC words). A SEC 1 or
// PKCS#1 key in its place is named: "x509: failed to parse private key (use
// readECPrivateKey instead for this key format)".
Result<PrivateKey> readPrivateKeyInfo(Bytes der);

// A PKCS#1 RSAPrivateKey: its fields' syntax is checked, its modulus' size
// and its public part kept. Faults are the DER reader's.
Result<RSAPrivateKeyFacts> readPKCS1PrivateKey(Bytes der);

// A SEC 1 ECPrivateKey; the curve is `curveHint` when given, else the key's
// own [0]. D must be in [1, n-1]: "x509: invalid elliptic curve private key
// value" otherwise.
Result<ECPrivateKey> readECPrivateKey(Bytes der, const std::optional<std::string>& curveHint);

// The same structure's scalar, D < n; zero is not refused.
Result<ECScalar> readECPrivateKeyScalar(Bytes der, const std::optional<std::string>& curveHint);
