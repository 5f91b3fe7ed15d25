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
// Errors, kind malformedEnvelope: "envelope: malformed SM2EnvelopedKey:
// <reader's words>"; "envelope: the SM2 ciphertext's point is not on the SM2
// curve"; "envelope: the SM2 ciphertext's hash is 20 bytes, not 32";
// "envelope: the SM2 ciphertext is empty"; "envelope: the SM2 ciphertext is
// longer than 64 bytes"; "envelope: the public key is not an uncompressed
// point of the SM2 curve"; "envelope: the encrypted private key is 48 bytes,
// not 32 or 64"; "envelope: the encrypted private key's BIT STRING has unused
// bits".
Result<EnvelopedKey> readEnvelopedKey(Bytes file);

// The enclosed key pair: the symmetric key SM2-decrypted with `signingKey`
// (GB/T 32918.4 with SM3), the private key field SM4-decrypted with it (ECB,
// no padding), the scalar's point checked against the enclosed public key.
// The symmetric algorithm is SM4 (1.2.156.10197.1.104) or its ECB arc
// (.104.1), with no parameters or NULL. Errors:
// - "envelope: the signing key is not an SM2 key" (wrongKeyType);
// - "envelope: unsupported symmetric algorithm (OID: 1.2.3)" (unsupported);
// - "envelope: the signing key does not open this envelope: it was sealed
//   for another key, or is damaged" (keyMismatch: the SM3 check failed);
// - "envelope: the enclosed private key does not match the enclosed public
//   key" (keyMismatch);
// - malformedEnvelope: "envelope: SM4 in ECB mode takes no parameters",
//   "envelope: malformed SM2 ciphertext", "envelope: the symmetric key is 24
//   bytes; SM4 takes 16", "envelope: the encrypted private key is 48 bytes,
//   not 32 or 64", "envelope: the 64-byte private key field does not start
//   with 32 zero bytes", "envelope: the enclosed private key is not a valid
//   SM2 scalar" (zero, or not below n).
Result<ECPrivateKey> openEnvelopedKey(const EnvelopedKey& envelope, const ECPrivateKey& signingKey);
