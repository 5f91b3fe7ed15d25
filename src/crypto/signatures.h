// Signature verification with ECDSA and RSA (PKCS#1 v1.5 and PSS), and the
// r and s of an elliptic-curve signature value; ECDSA signing. SM2
// signatures are sm2.h's.
//
// A verifier answers true or false only: a malformed key or signature, or an
// algorithm it does not offer, is an invalid signature. A libcrypto call
// failing for a reason of its own throws InternalFailure, want of memory
// std::bad_alloc.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "base/bytes.h"
#include "crypto/bigint.h"
#include "crypto/curves.h"
#include "crypto/digests.h"

// The largest RSA modulus the verifiers take, in bits; the work of one
// verification grows with its square.
inline constexpr int kMaxRsaModulusBits = 16384;
// The largest RSA public exponent, in bits.
inline constexpr int kMaxRsaExponentBits = 64;

// r and s of an ECDSA or SM2 signature value.
struct EcSignature {
  BigInt r;
  BigInt s;
};

// The DER SEQUENCE { r INTEGER, s INTEGER }, read strictly and whole; nullopt
// when it is malformed or r or s is not positive.
std::optional<EcSignature> decodeEcSignature(Bytes der);

// The DER SEQUENCE { r INTEGER, s INTEGER } of positive r and s, as
// decodeEcSignature reads it.
std::vector<uint8_t> encodeEcSignature(const BigInt& r, const BigInt& s);

// True when `derSignature` (DER SEQUENCE { r, s }) is an ECDSA signature of
// `message` hashed with `hash` by `key`, a point of P-224, P-256, P-384 or
// P-521. False for an SM2-curve key (sm2Verify checks those), a key off its
// curve, a hash other than SHA-1 and the SHA-2 family, or a malformed value.
bool verifyEcdsa(const ECPublicKey& key, HashAlgorithm hash, Bytes message, Bytes derSignature);

// True when `signature` is an RSASSA-PKCS1-v1_5 signature (RFC 8017) of
// `message` with `hash` (MD5, SHA-1 or the SHA-2 family) under the key (n, e).
// False for a modulus that is not odd and positive or has more than
// kMaxRsaModulusBits bits, an exponent that is even, 1, or longer than
// kMaxRsaExponentBits bits, and a signature whose length is not the modulus's.
bool verifyRsaPkcs1(const BigInt& n, const BigInt& e, HashAlgorithm hash, Bytes message, Bytes signature);

// True when `signature` is an RSASSA-PSS signature (RFC 8017) of `message`
// under (n, e), with `hash` for the message, MGF1 over `mgf1Hash`, exactly
// `saltLength` bytes of salt and trailer field 1 (0xbc). Both hashes SHA-1 or
// the SHA-2 family; false for a negative salt length and for the keys and
// lengths verifyRsaPkcs1 refuses.
bool verifyRsaPss(const BigInt& n, const BigInt& e, HashAlgorithm hash, HashAlgorithm mgf1Hash, int saltLength,
                  Bytes message, Bytes signature);

// ---- ECDSA signing (csr) ----

// An ECDSA signature (FIPS 186-4) of `message` hashed with `hash` (SHA-1,
// SHA-224, SHA-256, SHA-384 or SHA-512) by `key`, a key of P-224, P-256,
// P-384 or P-521, as the DER SEQUENCE { r, s }; OpenSSL draws the nonce.
// nullopt for an SM2-curve key (sm2Sign signs with those) or another hash.
std::optional<std::vector<uint8_t>> ecdsaSign(const ECPrivateKey& key, HashAlgorithm hash, Bytes message);
