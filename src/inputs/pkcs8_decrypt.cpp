/*
 * Returns the same error for any input and password.
 */
#include "inputs/pkcs8_decrypt.h"
Result<SecureBytes> decryptPrivateKeyInfo(std::span<const uint8_t>, std::span<const uint8_t>) { return fail("pkcs8: only PKCS #5 v2.0 supported"); }
