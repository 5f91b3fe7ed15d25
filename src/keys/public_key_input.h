// Public keys as they are handed over: a SubjectPublicKeyInfo file (DER, PEM
// or base64 text), or an SM2 point typed in hex; and telling a typed public
// key from a typed private scalar.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/error.h"
#include "crypto/curves.h"
#include "crypto/secure_bytes.h"
#include "der/pem.h"

// How many PEM blocks a file's search for its PUBLIC KEY block looks at.
inline constexpr size_t kMaxPublicKeyPemBlocks = 16;

// The point of `curve` that `octets` encode as SEC 1 writes points: 04 || X ||
// Y, or 02 / 03 || X (compressed: Y even / odd), each coordinate exactly
// coordinateBytes(curve) bytes; nullopt for any other length or first octet,
// a coordinate at or above the field prime, or a point not on the curve.
std::optional<ECPublicKey> decodePoint(Curve curve, Bytes octets);

// An elliptic-curve key read from a SubjectPublicKeyInfo file.
struct SubjectPublicKey {
  ECPublicKey key;
  FileForm form = FileForm::der;  // PEM (its PUBLIC KEY block), base64 text or DER
  bool compressed = false;        // the point was written compressed (02 / 03 || X)
};

// The key of a SubjectPublicKeyInfo (RFC 5280), read whole, given as the
// first PEM block labelled PUBLIC KEY among the file's first
// kMaxPublicKeyPemBlocks blocks, else as base64 text, else as DER
// (decodeFile's order). The algorithm is id-ecPublicKey with a named curve of
// crypto/curves.h, or the SM2 OID with the SM2 curve; the point is
// uncompressed or compressed and lies on its curve. Errors, kind
// malformedPublicKey unless said otherwise:
// - "spki: no PUBLIC KEY block among the PEM blocks" (notFound) for PEM text
//   without one;
// - "spki: malformed SubjectPublicKeyInfo: <reader's words>" for bytes that
//   are not the structure, or bytes after it;
// - "spki: unsupported elliptic curve <OID>" (unsupported);
// - "spki: an RSA public key (2048 bits), not an elliptic-curve key" and the
//   like for DSA, Ed25519, Ed448, X25519, X448 (wrongKeyType);
// - "spki: unknown public key algorithm <OID>" (unsupported);
// - decodePublicKey's message for a key that does not decode ("x509: failed
//   to unmarshal elliptic curve point", "x509: invalid ECDSA parameters",
//   "x509: unsupported SM2 curve", ...).
Result<SubjectPublicKey> readSubjectPublicKeyInfo(Bytes file);

// The hex digits of `text`: an optional "0x" or "0X" right before the first
// digit, and blanks, tabs, colons, line feeds and carriage returns anywhere,
// are dropped; the case of the digits is kept. Errors (kind invalidArgument):
// "key: invalid character 'g' in hex text" (printable ASCII) or "key: invalid
// byte 0x07 in hex text" (any other byte) for the first other character,
// "key: no hex digits", "key: odd number of hex digits (63)". The digits of a
// private scalar are a secret: wipe them (wipeString) after use.
Result<std::string> normaliseHexText(std::string_view text);

// A point of the SM2 curve typed in hex (normaliseHexText's forms): 02 / 03
// || X (33 bytes, decompressed), 04 || X || Y (65 bytes), or X || Y (64
// bytes). Errors, kind malformedPublicKey: normaliseHexText's messages; "key:
// a public key in hex is 33, 64 or 65 bytes, not 32"; "key: a 33-byte point
// starts with 02 or 03, not 04"; "key: a 65-byte point starts with 04, not
// 02"; "key: no point of the SM2 curve has this X coordinate" (a compressed
// point); "key: the point is not on the SM2 curve".
Result<ECPublicKey> readPublicKeyHex(std::string_view text);

// What typed hex text holds, for a command that takes either a public key or
// a private scalar (as derive-pubkey takes it):
enum class KeyHexKind {
  publicKey,      // readPublicKeyHex reads it
  privateScalar,  // any other even, non-empty run of digits: readScalarHex reads it
  invalid,        // normaliseHexText refuses it: its message says why
};

// By these rules, in order, on normaliseHexText's digits: 33 bytes starting
// 02 / 03 that decompress to an SM2 point, 65 bytes starting 04 and 64 bytes,
// each lying on the SM2 curve, are a public key; any other digits are a
// private scalar; text normaliseHexText refuses is invalid. A damaged public
// key (a 65-byte text off the curve) thus reads as a scalar: a command that
// reports the scalar's public key shows that it is not the point given.
KeyHexKind classifyKeyHex(std::string_view text);

// The bytes of a private scalar typed in hex (normaliseHexText's forms, any
// number of bytes, as derive-pubkey takes them); normaliseHexText's errors.
// The intermediate digits are wiped.
Result<SecureBytes> readScalarHex(std::string_view text);
