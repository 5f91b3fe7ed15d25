// Password-based encryption as the readers of encrypted keys take it: PBES2
// (PBKDF2 or scrypt; AES, SM4, DES or Triple-DES in CBC, GCM or ECB) and
// PBES1 (RFC 8018), and PKCS#12's own schemes (RFC 7292 appendix C: SHA-1
// with RC4, Triple-DES or RC2). A scheme is first read and checked
// (preparePbe: its parameters, and its derivation against the limits of
// keys/kdf_limits.h, nothing derived yet), then run (pbeDecrypt): a reader
// can so weigh every derivation of a file before it starts one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/error.h"
#include "crypto/ciphers.h"
#include "crypto/digests.h"
#include "crypto/secure_bytes.h"
#include "der/algorithm_identifier.h"

enum class PbeFamily {
  pbes2,   // PBES2, under the RFC 8018 or the SM identifier
  pbes1,   // the six PBES1 schemes of RFC 8018 (MD2, MD5 or SHA-1 with DES or RC2-64)
  pkcs12,  // the six PKCS#12 schemes, 1.2.840.113549.1.12.1.1 to .6
};

// The family of a scheme's OID; nullopt for any other OID.
std::optional<PbeFamily> pbeFamily(std::string_view oid);

// The password in the two forms the schemes take.
struct PbePassword {
  Bytes bytes;   // PBES2 and PBES1: the octets as given (UTF-8)
  Bytes pkcs12;  // PKCS#12 schemes: as pkcs12Password gives it (crypto/pkcs12_kdf.h)
};

// The hash of an HMAC by the HMAC's OID (hmacWithSHA1 ... hmacWithSHA512-256,
// HMAC-SM3): PBKDF2's PRFs and PBMAC1's MACs; nullopt for another OID.
std::optional<HashAlgorithm> hmacHash(std::string_view oid);
// "SHA1", "SHA224", "SHA256", "SHA384", "SHA512", "SHA512-224",
// "SHA512-256", "SM3", "MD5", "MD2".
std::string_view hashName(HashAlgorithm h);

// PBKDF2-params: salt OCTET STRING, iterationCount INTEGER, keyLength
// INTEGER OPTIONAL, prf AlgorithmIdentifier OPTIONAL, read from the contents
// of the SEQUENCE; what follows is not read. Faults go to the reader's status.
struct Pbkdf2Params {
  Bytes salt;
  int64_t iterations = 0;
  std::optional<int64_t> keyLength;
  std::optional<std::string> prf;  // absent: the identifier's default
};
Pbkdf2Params readPbkdf2Params(der::Reader& seq);

// A scheme read and checked, ready to run. Its views point into the
// AlgorithmIdentifier's bytes, which must outlive it.
struct PreparedPbe {
  PbeFamily family = PbeFamily::pbes2;
  // For display: "PBES2 PBKDF2-HMAC-SHA256 AES-256-CBC", "PBES2 scrypt
  // SM4-CBC", "PBE-MD5-DES", "PBE-SHA1-RC2-64", "PBE-SHA1-3DES",
  // "PBE-SHA1-2DES", "PBE-SHA1-RC2-40", "PBE-SHA1-RC2-128",
  // "PBE-SHA1-RC4-40", "PBE-SHA1-RC4-128".
  std::string name;
  // The estimated work of the derivation (kdf_limits.h), for the password
  // length it was prepared with; within every limit.
  uint64_t work = 0;

  // What pbeDecrypt runs.
  enum class Kdf { pbkdf2, scrypt, pbkdf1, pkcs12 };
  enum class Mode { cbc, gcm, ecb, rc4 };
  Kdf kdf = Kdf::pbkdf2;
  HashAlgorithm hash = HashAlgorithm::sha1;  // PBKDF2's PRF, PBES1's and PKCS#12's hash
  Bytes salt;
  uint64_t iterations = 1;
  uint64_t n = 0, r = 0, p = 0;  // scrypt
  Mode mode = Mode::cbc;
  BlockCipher cipher = BlockCipher::aes128;  // not used for RC4
  size_t keyLength = 0;
  size_t ivLength = 0;                           // PKCS#12's CBC schemes: 8
  std::optional<der::Element> cipherParameters;  // PBES2's encryption scheme parameters
};

// Reads and checks the scheme of `algorithm`, deriving nothing; an OID that
// pbeFamily does not know is "<owner>: unsupported encryption scheme (OID:
// x)" (unsupported). The password's lengths (the form
// the scheme takes) enter the work estimate of PBES1 and PKCS#12. Faults, in
// this order, the first met:
//  PBES2: "<owner>: invalid PBES2 parameters", "pbes: unsupported cipher
//    (OID: x)", "pbes: unsupported KDF (OID: x)", "pbes: invalid KDF
//    parameters", "pbes/pbkdf2: unsupported hash function", scrypt's
//    messages ("scrypt: N must be > 1 and a power of 2", "scrypt: parameters
//    are too large", "scrypt: r and p must be at least 1"), and the limit
//    messages "pbes: iteration count above the limit of N", "pbes: scrypt
//    memory 128*r*(N+p+2) above the limit of N bytes", "pbes: scrypt work
//    N*r*p above the limit of N", "pbes: key derivation work above the limit
//    of N units";
//  PBES1: the DER reader's message for its parameters, then the limits;
//  PKCS#12: "<owner>: invalid PBE parameters", then the limits.
// Kinds: malformed, unsupported for an unknown cipher, KDF or PRF, and
// limitExceeded for the limits (and for scrypt's "too large").
Result<PreparedPbe> preparePbe(const der::AlgorithmIdentifier& algorithm, const PbePassword& password,
                               std::string_view owner);

// Derives the key (and IV) of `scheme` from the password and decrypts `data`;
// the plaintext is wiped when freed. Faults: "pbes: decryption error, please
// verify the password and try again" (decryptionFailed: bad padding, a wrong
// length, cipher parameters that are not what the cipher takes), "pbes: DES
// and RC2 need OpenSSL's legacy provider, which could not be loaded"
// (unsupported; RC4 too). A wrong password is not told apart from damaged
// data: it shows as the decryption message or as garbage plaintext.
Result<SecureBytes> pbeDecrypt(const PreparedPbe& scheme, Bytes data, const PbePassword& password);
