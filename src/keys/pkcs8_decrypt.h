// Password-encrypted PKCS#8 keys: EncryptedPrivateKeyInfo (RFC 5958) under
// PBES2 (PBKDF2 or scrypt; AES, SM4, DES or Triple-DES in CBC, GCM or ECB)
// or one of the six PBES1 schemes (RFC 8018), run by keys/pbe.h, in two
// readings: key-privkey's, as it has always been (PKCS#12's own schemes
// refused, an iteration count below 1 run as one), and the newer commands'
// (PKCS#12's schemes too, as GnuTLS and OpenSSL 1.x write them; a count below
// 1 refused).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/bytes.h"
#include "base/error.h"
#include "base/secure_bytes.h"
#include "keys/kdf_limits.h"

// The bytes of the PrivateKeyInfo inside `input`, decrypted with the password
// bytes exactly as given; or one error whose message starts "pkcs8: ",
// "pbes: ", "pbes/pbkdf2: ", "scrypt: " or "asn1: ". The plaintext is wiped
// when the result is freed. A wrong password is not told apart from a damaged
// file: it shows as the decryption message or as garbage plaintext. The
// PKCS#12 schemes are "pkcs8: only part of PBES1/PBES2 supported"
// (unsupported); a count below 1 derives as one iteration. `input` is the
// one buffer of the file held while the key is derived.
Result<SecureBytes> decryptPrivateKeyInfo(Bytes input, Bytes password);

// The same for the newer commands: besides PBES2 and PBES1, the six PKCS#12
// schemes of RFC 7292 appendix C (pbeWithSHAAnd3-KeyTripleDES-CBC and the
// others), which take the password as a BMPString (crypto/pkcs12_kdf.h:
// pkcs12Password of the UTF-8 text, "" as two zero bytes). An iteration count
// below 1 is refused: "pbes: 迭代次数必须为正数 (N)". `heldElsewhere` is the
// bytes of other copies of the file the caller holds besides `input`,
// counted with it against the memory bound (kMaxDerivationMemory). The
// messages are decryptPrivateKeyInfo's, and for the PKCS#12 schemes "pkcs8:
// invalid PBE parameters". `allowance`, when given, is asked for the
// derivation's work once its scheme is checked and before it runs
// (derivationBudgetRefused when it refuses).
Result<SecureBytes> openEncryptedPrivateKeyInfo(Bytes input, std::string_view password, uint64_t heldElsewhere = 0,
                                                DerivationAllowance* allowance = nullptr);
