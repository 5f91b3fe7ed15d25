// Block ciphers and modes for key decryption and encryption, and RC4.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "base/bytes.h"
#include "base/secure_bytes.h"

enum class BlockCipher {
  aes128,
  aes192,
  aes256,
  des,      // single DES; needs OpenSSL's legacy provider
  desEde,   // two-key Triple-DES (EDE, K1 K2 K1), 16-byte key
  desEde3,  // three-key Triple-DES (EDE)
  rc2_40,   // RC2 (RFC 2268), 5-byte key, 40 effective key bits; legacy provider, CBC only
  rc2_64,   // RC2, 8-byte key, 64 effective key bits; legacy provider, CBC only
  rc2_128,  // RC2, 16-byte key, 128 effective key bits; legacy provider, CBC only
  sm4,
};

size_t blockSize(BlockCipher c);  // 16 or 8
size_t keyLength(BlockCipher c);  // 5, 8, 16, 24 or 32

// Why a cipher refused its input. OpenSSL failing on input that passed these
// checks is OpenSSL's fault, thrown as InternalFailure (std::bad_alloc for
// memory): never reported as a fault of the key or the data.
enum class CipherFault {
  rejected,     // wrong key/IV/nonce/tag length, partial block, failed tag check
  unavailable,  // the cipher's provider could not be loaded (DES, RC2, RC4)
};

template <class T>
using CipherResult = std::expected<T, CipherFault>;

// Loads OpenSSL's legacy provider (DES, RC2, RC4) from OpenSSL's own modules
// directory, never from a path named in the environment. Tried once per
// process; true when it is loaded.
bool loadLegacyProvider();

// CBC over whole blocks; no padding is removed.
CipherResult<SecureBytes> cbcDecrypt(BlockCipher c, Bytes key, Bytes iv,
                                     Bytes data);

// ECB over whole blocks; no padding is removed. Every cipher but RC2.
CipherResult<SecureBytes> ecbDecrypt(BlockCipher c, Bytes key, Bytes data);

// CBC encryption of `plaintext` (any length, empty included) after adding
// PKCS#7 padding of 1 to blockSize bytes (a whole block when the plaintext
// is whole blocks), which cbcDecrypt and pkcs7Unpad undo. Every cipher;
// rejected for a wrong key or IV length, or when the padded plaintext would
// be longer than INT_MAX bytes (2 GiB).
CipherResult<std::vector<uint8_t>> cbcEncryptPadded(BlockCipher c, Bytes key, Bytes iv, Bytes plaintext);

// RC4, the stream cipher of PKCS#12's RC4 schemes (40-bit and 128-bit keys):
// encrypts and decrypts alike. Any key of 1 to kMaxRc4KeyLength bytes;
// rejected for other key lengths or data longer than INT_MAX bytes;
// unavailable without the legacy provider.
inline constexpr size_t kMaxRc4KeyLength = 256;
CipherResult<SecureBytes> rc4(Bytes key, Bytes data);

// GCM (NIST SP 800-38D) with AES-128/192/256 or SM4: a nonce of any non-zero
// length, a 16-byte tag, optional additional authenticated data.
inline constexpr size_t kGcmTagLength = 16;
CipherResult<SecureBytes> gcmDecrypt(BlockCipher c, Bytes key, Bytes nonce,
                                     Bytes ciphertext, Bytes tag,
                                     Bytes aad = {});

// Why PKCS#7 padding was refused.
enum class PaddingFault {
  notWholeBlocks,  // empty, or not a whole number of blocks
  badLength,       // last byte 0 or above the block size
  inconsistent,    // the bytes before the last differ from it
};

// PKCS#7 padding (RFC 5652 6.3). The unpadded length when `data` is non-empty,
// whole blocks, and ends in n bytes of value n with 1 <= n <= blockSize.
std::expected<size_t, PaddingFault> pkcs7Unpad(Bytes data, size_t blockSize);

// Why a CBC decryption with its PKCS#7 padding removed gave no plaintext:
// a padding fault (a wrong key shows as one), a key or IV of the wrong
// length, or a cipher whose provider could not be loaded.
struct UnpadFault {
  enum class Kind { padding, rejected, unavailable } kind;
  PaddingFault padding = PaddingFault::notWholeBlocks;  // kind padding
};

// The one CBC-decrypt-and-unpad step every reader of CBC-sealed keys takes:
// `data` decrypted and its PKCS#7 padding removed, strictly. Empty data, or
// data of no whole number of blocks, is a padding fault (notWholeBlocks).
std::expected<SecureBytes, UnpadFault> cbcDecryptUnpadded(BlockCipher c, Bytes key, Bytes iv, Bytes data);
