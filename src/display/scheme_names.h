// The names the reports give the schemes of encrypted keys and PKCS#12 files:
// "PBES2 PBKDF2-HMAC-SHA256 AES-256-CBC", "PBE-SHA1-3DES", "HMAC-SM3",
// "PBMAC1 PBKDF2-HMAC-SHA256 HMAC-SHA512".
#pragma once

#include <string>
#include <string_view>

#include "crypto/digests.h"
#include "keys/pbe.h"
#include "keys/pkcs12_mac.h"

// PBES2: "PBES2 " then "PBKDF2-HMAC-<hash>" or "scrypt", then the cipher
// ("AES-256-CBC", "AES-128-GCM", "DES-CBC", "DES-EDE3-CBC", "SM4-CBC",
// "SM4-GCM", "SM4-ECB"); PBES1: "PBE-<hash>-DES" or "PBE-<hash>-RC2-64";
// PKCS#12: "PBE-SHA1-" then "3DES", "2DES", "RC2-128", "RC2-40", "RC4-128"
// or "RC4-40".
std::string pbeSchemeName(const PbeScheme& scheme);

// "HMAC-<hash>"; PBMAC1: "PBMAC1 PBKDF2-HMAC-<prf> HMAC-<hash>".
std::string macName(const Pkcs12Mac& mac);
