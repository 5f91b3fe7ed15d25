// The integrity check of a PKCS#12 file: MacData (RFC 7292) with an HMAC
// keyed by the PKCS#12 key derivation (ID 3), or PBMAC1 (RFC 9579) keyed by
// PBKDF2. Read and checked first (readMacData: every limit, nothing
// derived), then verified (verifyMac).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/bytes.h"
#include "base/error.h"
#include "crypto/digests.h"
#include "der/reader.h"
#include "keys/pbe.h"

// The PBMAC1 key (its PBKDF2 keyLength) taken, in bytes. RFC 9579 has the
// keyLength present and at least 20 octets (a key shorter than SHA-1's output
// would make the HMAC weaker than its hash); the longest is ours, well above
// any HMAC's block, so no real key is refused.
inline constexpr int64_t kMinPbmac1KeyLength = 20;
inline constexpr int64_t kMaxPbmac1KeyLength = 1024;

// What a file's MAC is. display/ names it from its parts: "HMAC-SHA256",
// "HMAC-SM3"; "PBMAC1 PBKDF2-HMAC-SHA256 HMAC-SHA512".
struct Pkcs12Mac {
  bool pbmac1 = false;
  std::string oid;  // the DigestInfo's algorithm: the hash's OID, or id-PBMAC1
  HashAlgorithm hash = HashAlgorithm::sha256;  // the HMAC's hash
  HashAlgorithm prf = HashAlgorithm::sha1;     // PBMAC1: PBKDF2's PRF (else not used)
  uint64_t iterations = 1;  // MacData's iterations (absent: 1); PBMAC1: PBKDF2's
  size_t saltLength = 0;    // MacData's macSalt; PBMAC1: PBKDF2's salt
};

// MacData read and checked, ready to verify. Views into the file's bytes.
struct PreparedMac {
  Pkcs12Mac info;
  Bytes digest;  // the MAC value
  Bytes salt;
  HashAlgorithm kdfHash = HashAlgorithm::sha256;  // the PKCS#12 derivation's hash, or PBKDF2's PRF
  size_t keyLength = 0;
  uint64_t work = 0;  // one derivation's estimated work (kdf_limits.h), within the limits
};

// Reads MacData { mac DigestInfo, macSalt OCTET STRING, iterations INTEGER
// DEFAULT 1 }, the whole of `der`, and checks it; `password` gives
// the lengths the work estimate takes. For PBMAC1 the DigestInfo's algorithm
// is id-PBMAC1 with PBMAC1-params { keyDerivationFunc (PBKDF2, its keyLength
// present), messageAuthScheme (an HMAC) }, and macSalt and iterations are
// read but not used. An iteration count (MacData's, or PBMAC1's PBKDF2's)
// must be at least 1: an absent MacData count is its DEFAULT 1, an explicit
// one below 1 is refused. Faults: "pkcs12: malformed mac data", "pkcs12:
// unsupported mac algorithm (OID: x)" (unsupported), "pkcs12: mac: pbes:
// 迭代次数必须为正数 (N)", "pkcs12: invalid mac length" (the value is not as
// long as the HMAC), "pkcs12: invalid PBMAC1 parameters", "pkcs12:
// unsupported PBMAC1 key derivation (OID: x)", "pkcs12: unsupported PBMAC1
// mac (OID: x)", "pkcs12: mac: pbes/pbkdf2: unsupported hash function"
// (unsupported), "pkcs12: invalid PBMAC1 key length" (absent, below
// kMinPbmac1KeyLength or above kMaxPbmac1KeyLength), and the limits
// "pkcs12: mac: pbes: iteration count above the limit of N", "pkcs12: mac:
// pbes: key derivation work above the limit of N units" (limitExceeded).
Result<PreparedMac> readMacData(Bytes der, const PbePassword& password);

// Whether the MAC over `data` (the authenticated safe's content octets)
// verifies with `password`: its PKCS#12 form for the HMAC of RFC 7292, its
// bytes for PBMAC1. Derives the key once.
bool verifyMac(const PreparedMac& mac, Bytes data, const PbePassword& password);
