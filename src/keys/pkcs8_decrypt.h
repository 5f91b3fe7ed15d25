// Password-encrypted PKCS#8 keys: EncryptedPrivateKeyInfo (RFC 5958) under
// PBES2 (PBKDF2 or scrypt; AES, SM4, DES or Triple-DES in CBC, GCM or ECB)
// or one of the six PBES1 schemes (RFC 8018), run by keys/pbe.h. PKCS#12's
// own schemes are refused here: only the PKCS#12 reader takes them.
#pragma once

#include <cstdint>
#include <span>

#include "base/bytes.h"
#include "base/error.h"
#include "crypto/secure_bytes.h"
#include "keys/kdf_limits.h"

// The bytes of the PrivateKeyInfo inside `input`, decrypted with the password
// bytes exactly as given; or one error whose message starts "pkcs8: ",
// "pbes: ", "pbes/pbkdf2: ", "scrypt: " or "asn1: ". The plaintext is wiped
// when the result is freed. A wrong password is not told apart from a damaged
// file: it shows as the decryption message or as garbage plaintext.
Result<SecureBytes> decryptPrivateKeyInfo(Bytes input, Bytes password);
