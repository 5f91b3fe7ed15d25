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
#include "base/secure_bytes.h"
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

// "pbes: 迭代次数必须为正数 (<count>)": an iteration count below 1, which
// RFC 8018 and RFC 7292 do not allow (malformed). Only the newer commands
// refuse it (PbeRules).
Error iterationCountNotPositive(int64_t count);

// What a scheme is made of. display/ names it from these parts ("PBES2
// PBKDF2-HMAC-SHA256 AES-256-CBC", "PBES2 scrypt SM4-CBC", "PBE-MD5-DES",
// "PBE-SHA1-RC2-64", "PBE-SHA1-3DES", "PBE-SHA1-2DES", "PBE-SHA1-RC2-40",
// "PBE-SHA1-RC2-128", "PBE-SHA1-RC4-40", "PBE-SHA1-RC4-128"): two schemes
// have one name exactly when their parts are equal. The identifier a scheme
// came under (RFC 8018's or the SM one) is not a part.
struct PbeScheme {
  enum class Kdf { pbkdf2, scrypt, pbkdf1, pkcs12 };
  enum class Mode { cbc, gcm, ecb, rc4 };
  PbeFamily family = PbeFamily::pbes2;
  Kdf kdf = Kdf::pbkdf2;  // PBES2: pbkdf2 or scrypt; PBES1: pbkdf1; PKCS#12: pkcs12
  HashAlgorithm hash = HashAlgorithm::sha1;  // PBKDF2's PRF, PBES1's and PKCS#12's hash; sha1 for scrypt
  Mode mode = Mode::cbc;
  BlockCipher cipher = BlockCipher::aes128;  // aes128 for RC4, which is no block cipher
  size_t keyLength = 0;                      // the cipher's key length; RC4's: 5 or 16
  friend bool operator==(const PbeScheme&, const PbeScheme&) = default;
};

// A scheme read and checked, ready to run. Its views point into the
// AlgorithmIdentifier's bytes, which must outlive it.
struct PreparedPbe {
  PbeScheme scheme;
  // The estimated work of the derivation (kdf_limits.h), for the password
  // length it was prepared with; within every limit.
  uint64_t work = 0;
  uint64_t memory = 0;  // what the derivation holds: scryptMemory for scrypt, 0 for the others

  // What pbeDecrypt runs besides the scheme's parts.
  Bytes salt;
  uint64_t iterations = 1;
  uint64_t n = 0, r = 0, p = 0;                  // scrypt
  size_t ivLength = 0;                           // PKCS#12's CBC schemes: the block
  std::optional<der::Element> cipherParameters;  // PBES2's encryption scheme parameters
  // GCM with the nonce given alone (an OCTET STRING, no GCMParameters), as
  // Botan writes it: its tag is 16 bytes.
  bool gcmNonceAlone = false;
};

// What a reader asks of a scheme beyond the scheme's own checks.
struct PbeRules {
  // An iteration count below 1 (PBKDF2's, PBES1's, a PKCS#12 scheme's) runs
  // as one iteration, as key-privkey has always read it; otherwise it is
  // refused (iterationCountNotPositive).
  bool countBelowOneIsOne = false;
  // The bytes of input in memory while the derivation runs (the file and
  // any copies of it), counted with its own memory: memoryFits.
  uint64_t heldBytes = 0;
  // GCM parameters are checked before anything is derived, each fault in
  // words of its own (not a wrong password's), and a nonce given alone is
  // read as Botan writes it. key-privkey keeps its reading: such parameters
  // fail at decryption with the decryption message.
  bool gcmParametersChecked = true;
};

// Reads and checks the scheme of `algorithm` under `rules`, deriving
// nothing; an OID that pbeFamily does not know is "<owner>: unsupported
// encryption scheme (OID: x)" (unsupported). The password's lengths (the form
// the scheme takes) enter the work estimate of PBES1 and PKCS#12. Faults, in
// this order, the first met (the iteration count is refused, under the rules
// that refuse it, before its limit is checked):
//  PBES2: "<owner>: invalid PBES2 parameters", "pbes: unsupported cipher
//    (OID: x)", "pbes: unsupported KDF (OID: x)", "pbes: invalid KDF
//    parameters", "pbes/pbkdf2: unsupported hash function", scrypt's
//    messages ("scrypt: N must be > 1 and a power of 2", "scrypt: parameters
//    are too large", "scrypt: r and p must be at least 1"), "pbes:
//    迭代次数必须为正数 (N)", and the limit messages "pbes: iteration count
//    above the limit of N", "pbes: scrypt memory 128*r*(N+p+2) above the
//    limit of N bytes", "pbes: scrypt work N*r*p above the limit of N",
//    "pbes: key derivation work above the limit of N units", and
//    derivationMemoryOverLimit's;
//  PBES1: the DER reader's message for its parameters, then the count and
//    the limits;
//  PKCS#12: "<owner>: invalid PBE parameters", then the count and the limits.
// Kinds: malformed, unsupported for an unknown cipher, KDF or PRF, and
// limitExceeded for the limits (and for scrypt's "too large").
Result<PreparedPbe> preparePbe(const der::AlgorithmIdentifier& algorithm, const PbePassword& password,
                               std::string_view owner, const PbeRules& rules);

// Derives the key (and IV) of `scheme` from the password and decrypts `data`;
// the plaintext is wiped when freed. Faults: "pbes: decryption error, please
// verify the password and try again" (decryptionFailed: bad padding, a wrong
// length, cipher parameters that are not what the cipher takes), "pbes: DES
// and RC2 need OpenSSL's legacy provider, which could not be loaded"
// (unsupported; RC4 too). A wrong password is not told apart from damaged
// data: it shows as the decryption message or as garbage plaintext.
Result<SecureBytes> pbeDecrypt(const PreparedPbe& scheme, Bytes data, const PbePassword& password);
