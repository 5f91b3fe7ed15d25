// Hash functions: which ones there are, and SM3.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/bytes.h"
#include "base/secure_bytes.h"

enum class HashAlgorithm {
  md2,  // RFC 1319, our own code (crypto/md2.h); not offered for HMAC or PBKDF2
  md5,
  sha1,
  sha224,
  sha256,
  sha384,
  sha512,
  sha512_224,
  sha512_256,
  sm3,
};

// Its name, as OpenSSL knows it too: "SHA1", "SHA224", "SHA256", "SHA384",
// "SHA512", "SHA512-224", "SHA512-256", "SM3", "MD5", "MD2".
std::string_view hashName(HashAlgorithm h);

// Output length in bytes.
size_t digestLength(HashAlgorithm h);

// SM3 (GB/T 32905), into a buffer that is wiped when freed: its callers hash
// passwords.
SecureBytes sm3(Bytes data);

// The digest of public data (a certificate's fingerprint) with any of the
// hashes, MD2 included.
std::vector<uint8_t> digestOf(HashAlgorithm h, Bytes data);
