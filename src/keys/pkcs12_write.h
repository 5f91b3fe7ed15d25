// PKCS#12 files (RFC 7292) written: a private key and its certificates in
// the layout OpenSSL 3's `openssl pkcs12 -export` writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/curves.h"
#include "keys/pkcs8_encrypt.h"

// The MAC's salt, as long as OpenSSL makes it.
inline constexpr size_t kPkcs12MacSaltLength = 8;

// The DER PFX (version 3) of `key` and the DER `certificates` as given: the
// key's own first, then any chain (none: the key alone). Its authSafe is one
// data ContentInfo holding the AuthenticatedSafe {
//   an encryptedData ContentInfo (left out when there are no certificates):
//     the SafeContents of one certBag (x509Certificate) per certificate, in
//     order, encrypted with pbes2Encrypt;
//   a data ContentInfo: the SafeContents of one pkcs8ShroudedKeyBag, the
//     EncryptedPrivateKeyInfo of encodePrivateKeyInfo(key) under pbes2Encrypt
// }. The key's bag and the first certificate's bag carry the attribute
// localKeyId, the SHA-1 of that certificate's DER, and with `friendlyName`
// the attribute friendlyName, that text as a BMPString (as `openssl pkcs12
// -export -name` writes it; a character beyond the BMP, which OpenSSL does
// not write, as a UTF-16 surrogate pair, as the reader takes it), each bag's
// attributes in DER's SET OF order; no other attributes. The
// MacData holds the HMAC of the AuthenticatedSafe's DER under the key of the
// PKCS#12 derivation (ID 3) over the password as a BMPString, with a fresh
// random salt of kPkcs12MacSaltLength bytes and the iteration count (left out
// when 1, its DEFAULT). Both PBES2 encryptions take the password's UTF-8
// bytes, a fresh salt and IV each, and PBKDF2 with HMAC-SHA-256:
// - aes: AES-256-CBC, MAC HMAC-SHA-256 (digest SHA-256), OpenSSL 3's default;
// - sm4: SM4-CBC, MAC HMAC-SM3 (digest SM3), as `openssl pkcs12 -export
//   -keypbe SM4-CBC -certpbe SM4-CBC -macalg SM3` writes.
// The certificates are not examined: the caller sees that the first is the
// key's. The password must be non-empty and the options pass
// checkSealOptions (else std::invalid_argument, as pbes2Encrypt).
std::vector<uint8_t> encodePkcs12(const ECPrivateKey& key, const std::vector<std::vector<uint8_t>>& certificates,
                                  std::string_view password, const SealOptions& options,
                                  const std::optional<std::string>& friendlyName = std::nullopt);
