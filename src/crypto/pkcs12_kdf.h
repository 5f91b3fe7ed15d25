// The key derivation of PKCS#12's password-based schemes (RFC 7292
// appendix B), and the password as those schemes take it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/bytes.h"
#include "crypto/digests.h"
#include "base/secure_bytes.h"

// What a derivation is for: the diversifier ID of RFC 7292 B.3.
enum class Pkcs12KeyId : uint8_t {
  key = 1,  // an encryption key
  iv = 2,   // an initialisation vector
  mac = 3,  // an integrity (HMAC) key
};

// The password as PKCS#12's own schemes take it (RFC 7292 B.1): the UTF-8
// text as big-endian UTF-16 (a BMPString; characters beyond the BMP as
// surrogate pairs) followed by two zero bytes. An absent password is the
// empty byte string, with no zero bytes, so it differs from an empty one
// (which is the two zero bytes). An ill-formed UTF-8 sequence becomes one
// U+FFFD per maximal ill-formed part (text/utf16.h).
SecureBytes pkcs12Password(std::optional<std::string_view> utf8);

// The derivation of RFC 7292 B.2 over `h` with the diversifier `id`:
// keyLength bytes (any length, 0 gives none) from the password as
// pkcs12Password gives it and the salt (either may be empty); 0 iterations
// count as 1. Every hash but MD2, for which it returns nullopt. Callers bound
// the work beforehand (pkcs12KdfWork in keys/kdf_limits.h). A failing
// library call throws InternalFailure.
std::optional<SecureBytes> pkcs12Kdf(HashAlgorithm h, Pkcs12KeyId id, Bytes password, Bytes salt, uint64_t iterations,
                                     size_t keyLength);
