// SM2 decryption of a ciphertext whose layout is given or must be found: with
// the key, the layout of a raw value can be told, since only the right one's
// C3 matches.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/secure_bytes.h"
#include "crypto/curves.h"
#include "keys/sm2_values.h"

// The longest message sm2-encrypt and sm2-decrypt take: SM2 encryption
// carries keys and short messages, and every byte of one is held several
// times over (the message, its mask, the ciphertext).
inline constexpr size_t kMaxSm2MessageBytes = size_t{16} << 20;

// What became of one reading of a ciphertext.
enum class CipherTryOutcome {
  opened,        // C3 checked: this is the layout
  malformed,     // the value is not in this layout (the reader's words in detail)
  tooLong,       // C2 is longer than kMaxSm2MessageBytes
  zeroMask,      // the KDF gave an all-zero mask
  hashMismatch,  // C3 differs: not this layout, another key, or a damaged value
};

struct Sm2CipherTry {
  CipherLayout layout = CipherLayout::asn1;
  bool tolerant = false;         // SM2Cipher read tolerantly (its INTEGERs as written)
  std::optional<C1Form> c1Form;  // a raw layout's C1, when one was read
  CipherTryOutcome outcome = CipherTryOutcome::malformed;
  std::string detail;            // malformed: why
};

struct Sm2Decryption {
  std::vector<Sm2CipherTry> tried;      // in order; the last is the one that opened, if one did
  std::optional<Sm2CipherValue> value;  // the reading whose C3 checked
  SecureBytes message;                  // its message; empty when none opened
  size_t sharedSecrets = 0;             // d·C1 computed: once per distinct C1
};

// Decrypts `value` with `key` (an SM2 key) in `layout`, or finds the layout
// (nullopt): SM2Cipher read strictly, then tolerantly when the strict reading
// fails on a SEQUENCE; then the raw orders C1C3C2 and C1C2C3 with each reading of C1 that
// lies on the curve (rawC1Readings). A given asn1 is read strictly then
// tolerantly; a given raw order with every reading of C1. The first reading
// whose C3 matches SM3(x2 || M || y2) is the one; d·C1 is computed once per
// distinct C1 and the KDF once per C1 and length of C2, so trying both orders
// costs one multiplication. The message of a reading whose C3 does not match
// is wiped, never kept.
Sm2Decryption decryptSm2Value(const ECPrivateKey& key, Bytes value, std::optional<CipherLayout> layout);
