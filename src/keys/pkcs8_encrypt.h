// Password-encrypted PKCS#8 written: EncryptedPrivateKeyInfo (RFC 5958)
// under PBES2 (RFC 8018) in the two forms tavrik writes, and the PBES2
// encryption the PKCS#12 writer shares.
#pragma once

#include <cstdint>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "keys/kdf_limits.h"

// The two forms a key is sealed in.
enum class SealScheme {
  aes,  // AES-256-CBC, key from PBKDF2 with HMAC-SHA-256
  sm4,  // SM4-CBC, key from PBKDF2 with HMAC-SM3 (in PKCS#12: with HMAC-SHA-256, as OpenSSL writes)
};

struct SealOptions {
  SealScheme scheme;
  uint64_t iterations;  // PBKDF2's count, and the PKCS#12 MAC's
};

// The highest iteration count written: the highest tavrik reads back
// (kMaxIterations). The costliest derivation written at it, PBKDF2 with
// HMAC-SM3, stays under kMaxDerivationWork too.
inline constexpr uint64_t kMaxSealIterations = static_cast<uint64_t>(kMaxIterations);

// Success for options every writer takes: an iteration count from 1 to
// kMaxSealIterations; else "iteration count must be between 1 and 10000000"
// (the limit's value; invalidArgument).
Result<void> checkSealOptions(const SealOptions& options);

// The PBES2 choices the writers make.
enum class Pbes2Prf { hmacSha256, hmacSm3 };
enum class Pbes2Cipher { aes256Cbc, sm4Cbc };

// A PBES2 encryption: the AlgorithmIdentifier that names it and the
// ciphertext.
struct Pbes2Sealed {
  std::vector<uint8_t> algorithm;  // DER AlgorithmIdentifier { PBES2, PBES2-params }
  std::vector<uint8_t> ciphertext;
};

// PBES2 as OpenSSL 3 writes it: PBKDF2-params { a fresh random 16-byte salt,
// `iterations`, the PRF (HMAC-SHA-256 with NULL parameters, as RFC 8018
// gives them; HMAC-SM3 without parameters) } (no key length), the cipher
// with a fresh random 16-byte IV as its OCTET STRING parameter, and the
// plaintext PKCS#7-padded. The password bytes are taken as given. The caller
// passes a non-empty password (an empty one is its to refuse) and a count
// checkSealOptions accepts; another count throws std::invalid_argument, a
// fault of the program.
Pbes2Sealed pbes2Encrypt(Bytes plaintext, Bytes password, Pbes2Prf prf, Pbes2Cipher cipher, uint64_t iterations);

// EncryptedPrivateKeyInfo { algorithm, encryptedData OCTET STRING } of a
// PBES2 encryption.
std::vector<uint8_t> encodeEncryptedPrivateKeyInfo(const Pbes2Sealed& sealed);

// EncryptedPrivateKeyInfo { PBES2 identifier, encryptedData } of the
// PrivateKeyInfo bytes (not examined), under pbes2Encrypt: aes with
// HMAC-SHA-256 and AES-256-CBC, the form of `openssl pkcs8 -topk8 -v2
// aes-256-cbc -v2prf hmacWithSHA256`; sm4 with HMAC-SM3 and SM4-CBC
// (1.2.156.10197.1.104.2). decryptPrivateKeyInfo reads both back. The same
// preconditions as pbes2Encrypt.
std::vector<uint8_t> encryptPrivateKeyInfo(Bytes privateKeyInfo, Bytes password, const SealOptions& options);
