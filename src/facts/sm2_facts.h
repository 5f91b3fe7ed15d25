// What the SM2 commands found (sm2-sign, sm2-verify, sm2-encrypt,
// sm2-decrypt, sm2-convert, sm2-digest), as plain data.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/secure_bytes.h"
#include "crypto/bigint.h"
#include "crypto/curves.h"
#include "keys/recognise.h"
#include "keys/sm2_decrypt.h"
#include "keys/sm2_value_text.h"
#include "keys/sm2_values.h"

using Sm2Bytes32 = std::array<uint8_t, 32>;

// Where the key of an SM2 command came from.
struct Sm2KeyFacts {
  std::string option;               // "-f", "-k", "--cert" or "--pub"
  std::optional<std::string> path;  // the file, as given
  MaterialKind kind = MaterialKind::unknown;
  ECPublicKey publicKey;            // the key's, or the private key's public key
  std::optional<size_t> keyIndex;   // the private key chosen among several (from 0)
};

// The data a command signed, verified, encrypted or hashed.
enum class Sm2DataSource { text, hex, file };
struct Sm2DataFacts {
  Sm2DataSource source = Sm2DataSource::text;  // --data, --data-hex, --in
  uint64_t length = 0;
  std::optional<std::string> file;             // --in, as given
};

// The identifier of Z_A.
struct Sm2IdFacts {
  std::string id;           // its bytes (--sm2-id's text as given)
  bool isDefault = true;    // 1234567812345678 because --sm2-id was not given
};

// A --sig or --cipher value as it was given.
struct Sm2ValueFacts {
  ValueEncoding encoding = ValueEncoding::hex;
  size_t length = 0;                 // its bytes
  std::optional<std::string> file;   // @FILE, the path
};

// sm2-sign
struct Sm2SignFacts {
  Sm2KeyFacts key;
  Sm2IdFacts id;
  std::optional<Sm2DataFacts> data;  // absent: --digest gave e
  Sm2Bytes32 z{};
  Sm2Bytes32 e{};
  SignatureForm form = SignatureForm::der;  // the form asked for
  BigInt r;
  BigInt s;
  std::vector<uint8_t> der;  // both forms of (r, s)
  std::vector<uint8_t> rs;
};

// The readings sm2-verify tries when the one asked for fails, in this order;
// `asked` is the first, as asked.
enum class Sm2Reading {
  asked,
  otherForm,        // the signature in its other form (a value that reads both ways)
  defaultId,        // the default identifier 1234567812345678
  emptyId,          // the empty identifier
  withoutZ,         // e = SM3(M), without Z
  hexText,          // the message is the data's hex text, lower case
  upperHexText,     // ... upper case
  hexDecoded,       // the message is the bytes the data's hex text spells
  dataAsDigest,     // e is the data itself, as a number modulo n: signed without hashing
  givenDigest,      // e is --digest
  digestAsMessage,  // --digest signed as the message: e = SM3(Z || digest)
};

struct Sm2ReadingResult {
  Sm2Reading reading = Sm2Reading::asked;
  bool verifies = false;
};

// sm2-verify
struct Sm2VerifyFacts {
  Sm2KeyFacts key;
  Sm2IdFacts id;
  std::optional<Sm2DataFacts> data;       // absent: --digest alone gave e
  bool digestGiven = false;               // --digest was given
  Sm2ValueFacts value;                    // --sig
  SignatureForm form = SignatureForm::der;
  BigInt r;
  BigInt s;
  Sm2Bytes32 z{};
  Sm2Bytes32 e{};                         // of the reading asked for
  bool verified = false;                  // as asked
  std::vector<Sm2ReadingResult> readings; // the other readings tried (none when it verified)
  std::optional<Sm2Reading> verifiesAs;   // the one of them that verifies
  bool dataReadAgain = true;              // --in could be read again for the readings of the data
};

// sm2-encrypt
struct Sm2EncryptFacts {
  Sm2KeyFacts key;
  Sm2DataFacts data;
  CipherLayout layout = CipherLayout::asn1;
  bool prefix = true;  // raw layouts: C1 with its 04
  ECPublicKey c1;
  Sm2Bytes32 c3{};
  size_t c2Length = 0;
  std::vector<uint8_t> ciphertext;
};

// The parts of a ciphertext as read, held apart from the value.
struct Sm2CipherParts {
  CipherLayout layout = CipherLayout::asn1;
  C1Form c1Form = C1Form::uncompressed;
  ECPublicKey c1;
  std::vector<uint8_t> c3;
  size_t c2Length = 0;
  IntegerIrregularity x = IntegerIrregularity::none;  // SM2Cipher read tolerantly
  IntegerIrregularity y = IntegerIrregularity::none;
};

inline Sm2CipherParts cipherParts(const Sm2CipherValue& v) {
  return Sm2CipherParts{v.layout, v.c1Form, v.c1, std::vector<uint8_t>(v.c3.begin(), v.c3.end()), v.c2.size(), v.x, v.y};
}

// sm2-decrypt
struct Sm2DecryptFacts {
  Sm2KeyFacts key;
  Sm2ValueFacts value;                      // --cipher
  std::optional<CipherLayout> layoutAsked;  // absent: auto
  std::vector<Sm2CipherTry> tried;
  std::optional<Sm2CipherParts> found;      // the reading that opened
  size_t sharedSecrets = 0;
  SecureBytes plaintext;
  bool utf8 = false;                        // the plaintext is UTF-8 text
};

// sm2-convert
struct Sm2ConvertFacts {
  bool signature = true;                    // a signature (else a ciphertext)
  Sm2ValueFacts value;                      // --sig or --cipher
  // A signature: its form read and written, r and s.
  SignatureForm fromForm = SignatureForm::der;
  SignatureForm toForm = SignatureForm::rs;
  BigInt r;
  BigInt s;
  // A ciphertext: the layout read and written, C1 and the parts.
  std::optional<Sm2CipherParts> from;
  CipherLayout toLayout = CipherLayout::asn1;
  bool toPrefix = true;
  std::vector<uint8_t> output;
};

// sm2-digest
struct Sm2DigestFacts {
  Sm2KeyFacts key;
  Sm2IdFacts id;
  std::array<uint8_t, 2> entl{};
  Sm2Bytes32 a{}, b{}, xG{}, yG{}, xA{}, yA{};
  Sm2Bytes32 z{};
  std::optional<Sm2DataFacts> data;
  Sm2Bytes32 e{};          // SM3(Z || M), with data
  Sm2Bytes32 withoutZ{};   // SM3(M), with data
};
