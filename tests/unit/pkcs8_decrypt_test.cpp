/*
 * Checks two readers of encrypted private keys, decryptPrivateKeyInfo and
 * openEncryptedPrivateKeyInfo, against fixture files and against files encrypted on the spot,
 * comparing either the plaintext or the exact error message. A Recipe describes one file, build()
 * derives the key, encrypts and encodes it, and opens() or refuses() pair the bytes with the
 * expected outcome in a Row. runRows() then hands the rows to expectOutcome(). Structures too
 * broken for a recipe are put together from DER pieces and enter through refusesRaw(). The default
 * plaintext is plain.der, so the fixture directory must be in place even for the generated files.
 */
#include "keys/pkcs8_decrypt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/ciphers.h"
#include "der/reader.h"
#include "crypto/digests.h"
#include "crypto/pbkdf.h"
#include "crypto/pkcs12_kdf.h"
#include "crypto/scrypt.h"
#include "crypto_support.h"
#include "der_build.h"
#include "test_util.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One message covers bad padding, a failed GCM tag, partial blocks and unusable cipher parameters
// alike, so a row expecting it doesn't show which of these checks refused the input.
constexpr std::string_view kDecryptionError = "pbes: decryption error, please verify the password and try again";

// A missing file is reported but doesn't stop the caller, which goes on with an empty vector:
// gtest's fatal ASSERT macros work only in functions returning void, and this one returns the
// bytes.
Bytes readFixture(const std::string& name) {
  std::ifstream in(std::string(TAVRIK_FIXTURES) + "/pkcs8/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Copies the bytes as they stand, so a non-ASCII password reaches the key derivation in the
// encoding of this source's string literals.
Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }
Bytes plainKey() { return readFixture("plain.der"); }

// Runs one decryption and compares with the expected plaintext or message.
void expectOutcome(const std::string& name, const Bytes& input, std::string_view password,
                   const std::optional<std::string>& message, const Bytes& plain) {
  // With a message set, the input must be refused with exactly that text and `plain` is ignored.
  // Without one, the result must equal `plain`, compared as hex so that a mismatch prints
  // readably.
  auto got = decryptPrivateKeyInfo(input, text(password));
  if (message) {
    // A fatal assertion returns from this helper only, not from the test that called it, so the
    // remaining rows of a table still run. It also keeps error() from being read on a result that
    // holds a value.
    ASSERT_FALSE(got.has_value()) << name;
    EXPECT_EQ(got.error().message, *message) << name;
  } else {
    ASSERT_TRUE(got.has_value()) << name << ": " << got.error().message;
    EXPECT_EQ(tohex(Bytes(got->begin(), got->end())), tohex(plain)) << name;
  }
}

// ---- files written by `openssl pkcs8 -topk8` (scripts/make-pkcs8-fixtures) ----

TEST(DecryptPrivateKeyInfo, OpensFilesWrittenByOpenSsl) {
  // The KDF, cipher and iteration count are read from each file, so a row names just the file and
  // its password. These bytes come from another implementation and therefore catch mistakes that
  // build() and the reader might share.
  const struct {
    const char* file;
    const char* password;
  } cases[] = {
      {"pbes2-aes128-cbc-sha1.der", "tavrik-test"},  // no prf element: HMAC-SHA-1
      {"pbes2-aes192-cbc-sha224.der", "tavrik-test"},
      {"pbes2-aes256-cbc-sha256.der", "tavrik-test"},
      {"pbes2-aes128-cbc-sha384.der", "tavrik-test"},
      {"pbes2-aes256-cbc-sha512.der", "tavrik-test"},
      {"pbes2-aes192-cbc-sha512-224.der", "tavrik-test"},
      {"pbes2-aes256-cbc-sha512-256.der", "tavrik-test"},
      {"pbes2-des-ede3-cbc.der", "tavrik-test"},
      {"pbes2-des-cbc.der", "tavrik-test"},
      {"pbes2-sm4-cbc.der", "tavrik-test"},
      {"pbes2-scrypt-aes256-cbc.der", "tavrik-test"},
      {"pbes2-aes128-cbc-utf8-password.der", "口令-пароль"},
      {"pbes1-md5-des.der", "tavrik-test"},
      {"pbes1-md5-rc2.der", "tavrik-test"},
      {"pbes1-sha1-des.der", "tavrik-test"},
      {"pbes1-sha1-rc2.der", "tavrik-test"},
  };
  const Bytes plain = plainKey();
  // If plain.der could not be read, the comparisons below would be made against an empty key, so
  // the test stops here.
  ASSERT_FALSE(plain.empty());
  for (const auto& c : cases) {
    const Bytes file = readFixture(c.file);
    expectOutcome(c.file, file, c.password, std::nullopt, plain);
    // A wrong password never yields the key: as a rule the padding check
    // fails; garbage that happens to end in valid padding goes on as data.
    auto wrong = decryptPrivateKeyInfo(file, text("wrong password"));
    if (wrong) {
      EXPECT_NE(tohex(Bytes(wrong->begin(), wrong->end())), tohex(plain)) << c.file;
    } else {
      EXPECT_EQ(wrong.error().message, kDecryptionError) << c.file;
    }
  }
}

TEST(DecryptPrivateKeyInfo, RefusesWhatIsNotAnEncryptedKey) {
  // The hex rows are cut by hand, so their length bytes must be kept in step with any edit. In
  // "encryptedData missing" the inner 0b is 11 = 2 + 9 for the OID and the outer 0d is 13 = 2 +
  // 11, which leaves nothing after the algorithm. In "broken algorithm parameters" the inner
  // length is 0c, one more, to take in a lone 30 tag that has no length byte.
  const struct {
    const char* name;
    Bytes input;
    const char* message;
  } cases[] = {
      {"PEM text", readFixture("pbes2-aes256-cbc.pem"), "pkcs8: this method just supports DER-encoded key"},
      {"PEM text after other text",
       [] {
         Bytes b = text("a note\n");
         Bytes pem = readFixture("pbes2-aes256-cbc.pem");
         b.insert(b.end(), pem.begin(), pem.end());
         return b;
       }(),
       "pkcs8: this method just supports DER-encoded key"},
      {"plain PrivateKeyInfo", plainKey(), "pkcs8: only PKCS #5 v2.0 supported"},
      {"ECPrivateKey", unhex("3025 020101 0420 0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20"),
       "pkcs8: only PKCS #5 v2.0 supported"},
      {"empty input", {}, "pkcs8: only PKCS #5 v2.0 supported"},
      {"text", text("not a key at all"), "pkcs8: only PKCS #5 v2.0 supported"},
      {"indefinite length", unhex("3080 300b 0609 2a864886f70d01050d 0400 0000"), "pkcs8: only PKCS #5 v2.0 supported"},
      {"encryptedData missing", unhex("300d 300b 0609 2a864886f70d01050d"), "pkcs8: only PKCS #5 v2.0 supported"},
      {"encryptedData not an OCTET STRING", unhex("300f 300b 0609 2a864886f70d01050d 0500"),
       "pkcs8: only PKCS #5 v2.0 supported"},
      {"algorithm without an OID", unhex("3006 3002 0500 0400"), "pkcs8: only PKCS #5 v2.0 supported"},
      {"broken algorithm parameters", unhex("3010 300c 0609 2a864886f70d01050d 30 0400"),
       "pkcs8: only PKCS #5 v2.0 supported"},
  };
  // The last argument is unused here, since each row carries a message.
  for (const auto& c : cases) expectOutcome(c.name, c.input, "pw", c.message, {});
}

// ---- hand-built files ----

namespace oid {
// Kept as dotted strings because oidOf() encodes them for the file and Recipe stores them as plain
// pointers. Compare them through std::string_view: == on two const char* compares addresses, not
// text.
constexpr const char* pbes2 = "1.2.840.113549.1.5.13";
constexpr const char* pbes2Sm = "1.2.156.10197.6.4.1.5.2";
constexpr const char* pbkdf2 = "1.2.840.113549.1.5.12";
// With no prf element the default depends on this identifier: the rows expect HMAC-SM3 here and
// HMAC-SHA-1 under the other PBKDF2 identifier.
constexpr const char* pbkdf2Sm = "1.2.156.10197.6.4.1.5.1";
constexpr const char* scrypt = "1.3.6.1.4.1.11591.4.11";
constexpr const char* aes128cbc = "2.16.840.1.101.3.4.1.2";
constexpr const char* aes192cbc = "2.16.840.1.101.3.4.1.22";
constexpr const char* aes256cbc = "2.16.840.1.101.3.4.1.42";
constexpr const char* aes128gcm = "2.16.840.1.101.3.4.1.6";
constexpr const char* aes192gcm = "2.16.840.1.101.3.4.1.26";
constexpr const char* aes256gcm = "2.16.840.1.101.3.4.1.46";
constexpr const char* desCbc = "1.3.14.3.2.7";
constexpr const char* desEde3Cbc = "1.2.840.113549.3.7";
// Used only to show that RC2 is refused as a PBES2 cipher. The PBES1 schemes with RC2 have
// identifiers of their own and do open.
constexpr const char* rc2Cbc = "1.2.840.113549.3.2";
// Names no mode of operation, so the parameters decide: the rows expect CBC when an IV is present
// and ECB when the parameters are absent.
constexpr const char* sm4 = "1.2.156.10197.1.104";
constexpr const char* sm4Ecb = "1.2.156.10197.1.104.1";
constexpr const char* sm4Cbc = "1.2.156.10197.1.104.2";
constexpr const char* sm4Gcm = "1.2.156.10197.1.104.8";
constexpr const char* hmacSha1 = "1.2.840.113549.2.7";
constexpr const char* hmacSha224 = "1.2.840.113549.2.8";
constexpr const char* hmacSha256 = "1.2.840.113549.2.9";
constexpr const char* hmacSha384 = "1.2.840.113549.2.10";
constexpr const char* hmacSha512 = "1.2.840.113549.2.11";
constexpr const char* hmacSha512_224 = "1.2.840.113549.2.12";
constexpr const char* hmacSha512_256 = "1.2.840.113549.2.13";
constexpr const char* hmacSm3 = "1.2.156.10197.1.401.2";
constexpr const char* pbeMd2Des = "1.2.840.113549.1.5.1";
constexpr const char* pbeMd2Rc2 = "1.2.840.113549.1.5.4";
constexpr const char* pbeMd5Des = "1.2.840.113549.1.5.3";
constexpr const char* pbeMd5Rc2 = "1.2.840.113549.1.5.6";
constexpr const char* pbeSha1Des = "1.2.840.113549.1.5.10";
constexpr const char* pbeSha1Rc2 = "1.2.840.113549.1.5.11";
// From here on come the schemes on which the two readers differ: decryptPrivateKeyInfo refuses
// them, openEncryptedPrivateKeyInfo opens them.
constexpr const char* pkcs12Sha3Des = "1.2.840.113549.1.12.1.3";
constexpr const char* pkcs12ShaRc4_128 = "1.2.840.113549.1.12.1.1";
constexpr const char* pkcs12ShaRc4_40 = "1.2.840.113549.1.12.1.2";
constexpr const char* pkcs12Sha2Des = "1.2.840.113549.1.12.1.4";
constexpr const char* pkcs12ShaRc2_128 = "1.2.840.113549.1.12.1.5";
constexpr const char* pkcs12ShaRc2_40 = "1.2.840.113549.1.12.1.6";
}  // namespace oid

// DER pieces.
using build::integer;
using build::null;
using build::octets;
using build::seq;
// A wrapper rather than a using-declaration, since the name oid already belongs to the namespace
// above and a function of that name would clash with it.
inline Bytes oidOf(std::string_view dotted) { return build::oid(dotted); }
// nullopt leaves the parameters element out altogether, while null() writes an explicit NULL. The
// tests depend on the difference: for PBES1 the first gives "sequence truncated" and the second
// "expected sequence, found null".
Bytes algorithm(std::string_view dotted, const std::optional<Bytes>& params) {
  return params ? seq({oidOf(dotted), *params}) : seq({oidOf(dotted)});
}
// Takes its first argument by value, so the caller's vector is left unchanged.
Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

enum class Mode { cbc, gcm, ecb };
// What `standard` writes depends on the mode: the IV for CBC, a SEQUENCE of nonce and optional tag
// length for GCM, nothing for ECB. nonceAlone has an effect only for GCM, while absent and null
// override any mode.
enum class CipherParams { standard, absent, null, nonceAlone };

// Everything needed to write one encrypted file; each table row changes a
// few fields of the defaults (PBES2, PBKDF2 with 3 iterations and no prf,
// AES-128-CBC).
struct Recipe {
  // The tables fill this struct with designated initializers, which C++ accepts only in
  // declaration order. Moving a field can therefore stop rows from compiling.
  const char* scheme = oid::pbes2;
  // PBES2 key derivation
  const char* kdf = oid::pbkdf2;
  std::optional<std::string> prf = std::nullopt;  // written into the file
  std::optional<Bytes> prfParams = std::nullopt;
  // Not tied to prf, so a row must set both to match what the reader will pick. For example, the
  // SM PBKDF2 identifier without a prf needs sm3 here, or the file would be encrypted under a key
  // the reader never derives.
  HashAlgorithm prfUsed = HashAlgorithm::sha1;  // used to encrypt
  // Signed so that zero and negative counts can be written into the file. The derivation itself
  // uses at least 1, which is how the rows show that 0 and -7 work like 1.
  int64_t iterations = 3;
  // Written into the file only. The key that encrypts always has the length the cipher needs, so a
  // value such as 5 shows that the reader ignores this field.
  std::optional<int64_t> keyLengthField = std::nullopt;
  int64_t n = 16, r = 1, p = 1;  // when kdf is scrypt
  // PBES2 cipher
  const char* cipherOid = oid::aes128cbc;
  // This is the cipher that encrypts, whereas cipherOid is only written down. Rows for unknown
  // ciphers change the OID alone and leave AES-128 at work underneath.
  BlockCipher cipher = BlockCipher::aes128;
  Mode mode = Mode::cbc;
  CipherParams params = CipherParams::standard;
  // Changes only the IV written into the file; the data is still encrypted under an IV of one
  // block.
  size_t ivLength = 0;  // 0: one block
  size_t nonceLength = 12;
  // The tag length stated in the parameters, not the length of the tag stored. The whole tag is
  // appended whatever this says, so the row with 12 is refused because of the stated number.
  // nullopt omits the field.
  std::optional<int64_t> icv = 16;
  // PBES1
  std::optional<HashAlgorithm> pbes1Hash = std::nullopt;  // set: a PBES1 file
  // data
  Bytes plaintext = {};  // empty: plain.der
  // Not read for GCM, which encrypts the plaintext at its own length. When false under CBC or ECB,
  // the plaintext must already fill whole blocks.
  bool pad = true;
  // Capped at the data's length. The rows that use 400 to remove everything rely on the ciphertext
  // being no longer than that.
  size_t dropBytes = 0;  // taken off the end of encryptedData
  Bytes salt = unhex("0011223344556677");
  std::string password = "pw";
};

Bytes plaintextOf(const Recipe& r) { return r.plaintext.empty() ? plainKey() : r.plaintext; }

// Rows that test the work bounds or the scrypt parameter checks never get as
// far as the key, so their files are written with a dummy key instead of
// paying for (or being refused) the derivation.
bool cheapToDerive(const Recipe& r) {
  // A file written with the dummy key can't open, so a row expected to decrypt must stay within
  // the bounds of this function. Rows beyond them have to be refused for a reason that doesn't
  // depend on the key.
  if (r.iterations > 1000) return false;
  // PBES1 files never use the kdf field, so the scrypt bounds don't apply to them.
  if (std::string_view(r.kdf) != oid::scrypt || r.pbes1Hash) return true;
  // The bit test finds powers of two: 16 & 15 is 0, while 24 & 23 is 16. n > 1 has to come first,
  // because 0 & -1 is also 0 and would pass. The upper bounds keep the largest derivation in these
  // tables small, with N = 2^16 at r = 1 just inside.
  return r.n > 1 && (r.n & (r.n - 1)) == 0 && r.r >= 1 && r.p >= 1 && r.n <= (1 << 16) && r.r <= 8 && r.p <= 4;
}

// Returns through `out` because ASSERT_TRUE needs a void function. If the derivation fails, `out`
// stays empty and the row then fails in expectOutcome() as well.
void encryptPbes1(const Recipe& r, Bytes& out) {
  auto t = cheapToDerive(r) ? pbkdf1(*r.pbes1Hash, text(r.password), r.salt,
                                     static_cast<uint64_t>(std::max<int64_t>(r.iterations, 1)), 16)
                            : SecureBytes(16);
  ASSERT_TRUE(t.has_value());
  // PBES1 stores no IV in the file. The first 8 of the 16 derived bytes are the key and the last 8
  // the IV, so a reader must derive all 16 to decrypt.
  const Bytes key(t->begin(), t->begin() + 8), iv(t->begin() + 8, t->end());
  const Bytes plain = plaintextOf(r);
  // A row with pad = false supplies a full 8-byte block of its own. The one ending in 00 can't
  // pass as PKCS#7, where the last byte is at least 1.
  auto data = cbcEncrypt(r.cipher, key, iv, r.pad ? pkcs7Pad(plain, 8) : plain);
  EXPECT_TRUE(data.has_value());
  Bytes d = data.value_or(Bytes());
  // The min() keeps the unsigned subtraction from wrapping: with 16 bytes of data and dropBytes
  // 400 the new size is 0, not a huge number.
  d.resize(d.size() - std::min(r.dropBytes, d.size()));
  // The count goes in as the row gives it, not as the clamped value used for the key, so the file
  // can say 0 while its key comes from one iteration.
  out = seq({algorithm(r.scheme, seq({octets(r.salt), integer(r.iterations)})), octets(d)});
}

// Writes the file that a recipe describes, in the order the format nests: key and KDF parameters
// first, then the encrypted data and cipher parameters, then the scheme around both. The fields
// naming algorithms in the file and those used for the work are independent, which lets a row
// describe a file that misstates itself.
Bytes build(const Recipe& r) {
  if (r.pbes1Hash) {
    Bytes out;
    encryptPbes1(r, out);
    return out;
  }
  // Taken from the cipher that encrypts, not from the OID or keyLengthField, so the encryption
  // below gets a key that fits even when the file states something else.
  const size_t keyBytes = keyLength(r.cipher);
  const bool derive = cheapToDerive(r);
  // The dummy key of the right length. It stays in use when derive is false.
  std::optional<SecureBytes> key = SecureBytes(keyBytes);
  Bytes kdfParams;
  // Every other KDF identifier, including the unknown ones, takes the PBKDF2 branch. A row with an
  // unknown KDF therefore carries well-formed parameters, leaving the identifier as its only
  // fault.
  if (std::string_view(r.kdf) == oid::scrypt) {
    if (derive)
      key = scrypt(text(r.password), r.salt, static_cast<uint64_t>(r.n), static_cast<uint64_t>(r.r),
                 static_cast<uint64_t>(r.p), keyBytes);
    kdfParams = seq({octets(r.salt), integer(r.n), integer(r.r), integer(r.p)});
  } else {
    if (derive)
      key = pbkdf2(r.prfUsed, text(r.password), r.salt, static_cast<uint64_t>(std::max<int64_t>(r.iterations, 1)),
                 keyBytes);
    // The optional elements come in the order the format fixes, keyLength before prf. They are
    // gathered as bare contents because their number varies, and the Writer below puts the single
    // SEQUENCE header around them.
    Bytes fields = concat(octets(r.salt), integer(r.iterations));
    if (r.keyLengthField) fields = concat(fields, integer(*r.keyLengthField));
    if (r.prf) fields = concat(fields, algorithm(*r.prf, r.prfParams));
    der::Writer w;
    w.add(der::kSequence, fields);
    kdfParams = w.take();
  }
  EXPECT_TRUE(key.has_value());
  // The check above is not fatal, so a failed derivation falls back to a key of the right length
  // and building continues. The test has already been marked as failed by then.
  const Bytes k = key ? Bytes(key->begin(), key->end()) : Bytes(keyBytes);
  const Bytes plain = plaintextOf(r);
  const size_t block = blockSize(r.cipher);

  Bytes data;
  std::optional<Bytes> params;
  if (r.mode == Mode::cbc) {
    // Two IVs with the same byte value but possibly different lengths. With ivLength 8 on a
    // 16-byte block the file gets 8 bytes, while encryption still has the full IV it requires, so
    // the fault lies only in what the reader sees.
    const Bytes iv(r.ivLength ? r.ivLength : block, 0x5a);
    const Bytes realIv(block, 0x5a);
    data = cbcEncrypt(r.cipher, k, realIv, r.pad ? pkcs7Pad(plain, block) : plain).value_or(Bytes());
    params = octets(iv);
  } else if (r.mode == Mode::ecb) {
    // Leaves params unset, so the algorithm is written as an OID alone unless CipherParams::null
    // adds a NULL below.
    data = ecbEncrypt(r.cipher, k, r.pad ? pkcs7Pad(plain, block) : plain).value_or(Bytes());
  } else {
    const Bytes nonce(r.nonceLength, 0xa5);
    auto sealed = gcmEncrypt(r.cipher, k, nonce, plain);
    // With an empty nonce the encryption is allowed to fail. The data then stays empty, and the
    // row tests how the reader treats the nonce.
    EXPECT_TRUE(sealed.has_value() || nonce.empty());
    // The tag follows the ciphertext inside encryptedData, so dropBytes removes tag bytes first: a
    // value of 1 leaves a truncated tag and an intact ciphertext.
    if (sealed) data = concat(sealed->ciphertext, Bytes(sealed->tag.begin(), sealed->tag.end()));
    params = r.icv ? seq({octets(nonce), integer(*r.icv)}) : seq({octets(nonce)});
    if (r.params == CipherParams::nonceAlone) params = octets(nonce);
  }
  // These overrides must follow the mode branches, which would otherwise set params again. The
  // data is already encrypted and isn't affected by them.
  if (r.params == CipherParams::absent) params.reset();
  if (r.params == CipherParams::null) params = null();
  data.resize(data.size() - std::min(r.dropBytes, data.size()));

  const Bytes pbes2Params = seq({algorithm(r.kdf, kdfParams), algorithm(r.cipherOid, params)});
  return seq({algorithm(r.scheme, pbes2Params), octets(data)});
}

struct Row {
  std::string name;
  Bytes input;
  // The expected text in full, including any limit or OID it quotes, so rewording an error in the
  // library means changing the rows too.
  std::optional<std::string> message;  // nullopt: decrypts to `plain`
  Bytes plain;
  // Used for opening only, and not copied from the recipe. Its default equals the recipe's, so a
  // row that encrypts under another password must set both to open.
  std::string password = "pw";
};

// Builds the file at once, so a whole table is encrypted before its first row is decrypted. A
// failure while building appears without the row's name.
Row opens(std::string name, const Recipe& r) { return Row{std::move(name), build(r), std::nullopt, plaintextOf(r)}; }
Row refuses(std::string name, const Recipe& r, std::string message) {
  return Row{std::move(name), build(r), std::move(message), {}};
}
// For input that no recipe can express, passed through unchanged.
Row refusesRaw(std::string name, Bytes input, std::string message) {
  return Row{std::move(name), std::move(input), std::move(message), {}};
}

void runRows(const std::vector<Row>& rows) {
  for (const auto& row : rows) expectOutcome(row.name, row.input, row.password, row.message, row.plain);
}

// The opening rows settle what the reader takes from the file and what it ignores: prf parameters
// and keyLength have no effect, a count below 1 works like 1, and either PBKDF2 identifier accepts
// an explicit prf from the other family. The refusals settle the order of checks, since an input
// with several faults must report a particular one. N comes before r and p, an unknown prf before
// the iteration limit, and scrypt's size rules before the resource limits.
TEST(DecryptPrivateKeyInfo, Pbes2KeyDerivation) {
  using H = HashAlgorithm;
  // Several scrypt rows isolate one bound. With N = 2, r = 2^22, p = 2, N alone accounts for 2^30
  // bytes, under the limit of 1074790400, but N+p+2 = 6 makes it 3 * 2^30. With N = 2, r = 1, p =
  // 2^23, N*r*p is exactly 16777216 and memory is 1073742336 bytes, both within bounds, so only
  // the work of the PBKDF2 passes over the 1 MiB salt is left to refuse. With r = 2^33 and p =
  // 2^31 the product is 2^64, which wraps to 0 in 64 bits and would slip past a check of r*p
  // alone.
  runRows({
      opens("PBKDF2 without prf: HMAC-SHA-1", {}),
      opens("SM PBKDF2 without prf: HMAC-SM3", {.kdf = oid::pbkdf2Sm, .prfUsed = H::sm3}),
      opens("SM PBES2 identifier", {.scheme = oid::pbes2Sm}),
      opens("SM identifiers throughout", {.scheme = oid::pbes2Sm,
                                          .kdf = oid::pbkdf2Sm,
                                          .prfUsed = H::sm3,
                                          .cipherOid = oid::sm4Cbc,
                                          .cipher = BlockCipher::sm4}),
      opens("prf HMAC-SHA-1", {.prf = oid::hmacSha1, .prfUsed = H::sha1}),
      opens("prf HMAC-SHA-224", {.prf = oid::hmacSha224, .prfUsed = H::sha224}),
      opens("prf HMAC-SHA-256", {.prf = oid::hmacSha256, .prfUsed = H::sha256}),
      opens("prf HMAC-SHA-384", {.prf = oid::hmacSha384, .prfUsed = H::sha384}),
      opens("prf HMAC-SHA-512", {.prf = oid::hmacSha512, .prfUsed = H::sha512}),
      opens("prf HMAC-SHA-512/224", {.prf = oid::hmacSha512_224, .prfUsed = H::sha512_224}),
      opens("prf HMAC-SHA-512/256", {.prf = oid::hmacSha512_256, .prfUsed = H::sha512_256}),
      opens("prf HMAC-SM3", {.prf = oid::hmacSm3, .prfUsed = H::sm3}),
      opens("prf HMAC-SM3 under the SM PBKDF2 identifier", {.kdf = oid::pbkdf2Sm, .prf = oid::hmacSm3, .prfUsed = H::sm3}),
      opens("prf HMAC-SHA-256 under the SM PBKDF2 identifier",
            {.kdf = oid::pbkdf2Sm, .prf = oid::hmacSha256, .prfUsed = H::sha256}),
      opens("prf parameters are ignored",
            {.prf = oid::hmacSha256, .prfParams = unhex("0403010203"), .prfUsed = H::sha256}),
      opens("keyLength differing from the cipher's is ignored", {.keyLengthField = 5}),
      opens("keyLength with prf", {.prf = oid::hmacSha256, .prfUsed = H::sha256, .keyLengthField = 64}),
      opens("iterationCount 0 works like 1", {.iterations = 0}),
      opens("negative iterationCount works like 1", {.iterations = -7}),
      opens("empty salt", {.salt = {}}),
      opens("scrypt", {.kdf = oid::scrypt, .n = 1024, .r = 8, .p = 1}),
      opens("scrypt with p = 2", {.kdf = oid::scrypt, .n = 16, .r = 2, .p = 2}),
      opens("scrypt r = 1 with N = 2^16", {.kdf = oid::scrypt, .n = 65536, .r = 1, .p = 1}),
      opens("scrypt under the SM PBES2 identifier with SM4-CBC", {.scheme = oid::pbes2Sm,
                                                                  .kdf = oid::scrypt,
                                                                  .cipherOid = oid::sm4Cbc,
                                                                  .cipher = BlockCipher::sm4}),
      refuses("unknown prf", {.prf = "1.2.840.113549.2.5"}, "pbes/pbkdf2: unsupported hash function"),
      refuses("unknown prf under the SM identifier", {.kdf = oid::pbkdf2Sm, .prf = "1.2.3.4"},
              "pbes/pbkdf2: unsupported hash function"),
      refuses("scrypt N = 1", {.kdf = oid::scrypt, .n = 1}, "scrypt: N must be > 1 and a power of 2"),
      refuses("scrypt N = 0", {.kdf = oid::scrypt, .n = 0}, "scrypt: N must be > 1 and a power of 2"),
      refuses("scrypt N negative", {.kdf = oid::scrypt, .n = -16}, "scrypt: N must be > 1 and a power of 2"),
      refuses("scrypt N = 24", {.kdf = oid::scrypt, .n = 24}, "scrypt: N must be > 1 and a power of 2"),
      refuses("scrypt N is checked before r and p", {.kdf = oid::scrypt, .n = 3, .r = 0, .p = 0},
              "scrypt: N must be > 1 and a power of 2"),
      refuses("scrypt r·p = 2^30", {.kdf = oid::scrypt, .n = 16, .r = 1 << 15, .p = 1 << 15},
              "scrypt: parameters are too large"),
      refuses("scrypt r negative", {.kdf = oid::scrypt, .n = 16, .r = -1, .p = 1}, "scrypt: parameters are too large"),
      refuses("scrypt r > M/128/p", {.kdf = oid::scrypt, .n = 16, .r = int64_t{1} << 33, .p = int64_t{1} << 31},
              "scrypt: parameters are too large"),
      refuses("scrypt N > M/128/r", {.kdf = oid::scrypt, .n = int64_t{1} << 62, .r = 8, .p = 1},
              "scrypt: parameters are too large"),
      refuses("scrypt r = 0", {.kdf = oid::scrypt, .n = 16, .r = 0, .p = 1}, "scrypt: r and p must be at least 1"),
      refuses("scrypt p = 0", {.kdf = oid::scrypt, .n = 16, .r = 8, .p = 0}, "scrypt: r and p must be at least 1"),
      refuses("PBKDF2 above the iteration limit", {.iterations = kMaxIterations + 1},
              "pbes: iteration count above the limit of 10000000"),
      refuses("unknown prf is reported before the iteration limit", {.prf = "1.2.3.4", .iterations = INT64_MAX},
              "pbes/pbkdf2: unsupported hash function"),
      refuses("scrypt memory above the limit", {.kdf = oid::scrypt, .n = 1 << 21, .r = 8, .p = 1},
              "pbes: scrypt memory 128*r*(N+p+2) above the limit of 1074790400 bytes"),
      refuses("scrypt memory counts the p blocks and the working space",
              {.kdf = oid::scrypt, .n = 2, .r = 1 << 22, .p = 2},
              "pbes: scrypt memory 128*r*(N+p+2) above the limit of 1074790400 bytes"),
      refuses("scrypt work counts both PBKDF2 passes", {.kdf = oid::scrypt, .n = 2, .r = 1, .p = 1 << 23,
                                                        .salt = Bytes(1 << 20, 0x73)},
              "pbes: key derivation work above the limit of 12000000000 units"),
      refuses("scrypt work above the limit", {.kdf = oid::scrypt, .n = 1 << 14, .r = 8, .p = 1000},
              "pbes: scrypt work N*r*p above the limit of 16777216"),
      refuses("scrypt size checks come before the limits", {.kdf = oid::scrypt, .n = int64_t{1} << 40, .r = 1 << 20,
                                                            .p = 1 << 10},
              "scrypt: parameters are too large"),
  });
}

TEST(DecryptPrivateKeyInfo, Pbes2Ciphers) {
  using C = BlockCipher;
  // Two full 16-byte blocks ending in 00, which is no valid PKCS#7 length. The same bytes give
  // different outcomes by mode: CBC refuses them, SM4-ECB hands over all 32.
  const Bytes noPadding = unhex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e00");
  // Ends in 01, a valid one-byte padding. Its row leaves pad at true, so sixteen bytes of 0x10 are
  // added before encryption, and all 32 bytes given here are expected back.
  const Bytes padded = unhex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e01");
  // The cipher is looked at before the KDF, so a file with both unknown reports the cipher. Faults
  // in a known cipher's parameters, by contrast, all give the general decryption error, whether
  // the IV is too short, the parameters are NULL or the tag length isn't 16. The error is wrapped
  // in std::string because a string_view doesn't convert to one implicitly.
  runRows({
      opens("AES-128-CBC", {.cipherOid = oid::aes128cbc, .cipher = C::aes128}),
      opens("AES-192-CBC", {.cipherOid = oid::aes192cbc, .cipher = C::aes192}),
      opens("AES-256-CBC", {.cipherOid = oid::aes256cbc, .cipher = C::aes256}),
      opens("DES-CBC", {.cipherOid = oid::desCbc, .cipher = C::des}),
      opens("DES-EDE3-CBC", {.cipherOid = oid::desEde3Cbc, .cipher = C::desEde3}),
      opens("SM4-CBC", {.cipherOid = oid::sm4Cbc, .cipher = C::sm4}),
      opens("AES-128-GCM", {.cipherOid = oid::aes128gcm, .cipher = C::aes128, .mode = Mode::gcm}),
      opens("AES-192-GCM", {.cipherOid = oid::aes192gcm, .cipher = C::aes192, .mode = Mode::gcm}),
      opens("AES-256-GCM", {.cipherOid = oid::aes256gcm, .cipher = C::aes256, .mode = Mode::gcm}),
      opens("SM4-GCM", {.cipherOid = oid::sm4Gcm, .cipher = C::sm4, .mode = Mode::gcm}),
      opens("GCM with a 1-byte nonce", {.cipherOid = oid::aes128gcm, .mode = Mode::gcm, .nonceLength = 1}),
      opens("GCM with a 60-byte nonce", {.cipherOid = oid::sm4Gcm, .cipher = C::sm4, .mode = Mode::gcm,
                                         .nonceLength = 60}),
      opens("GCM with a 200-byte nonce", {.cipherOid = oid::aes256gcm, .cipher = C::aes256, .mode = Mode::gcm,
                                          .nonceLength = 200}),
      opens("SM4-ECB", {.cipherOid = oid::sm4Ecb, .cipher = C::sm4, .mode = Mode::ecb}),
      opens("SM4-ECB parameters are not read",
            {.cipherOid = oid::sm4Ecb, .cipher = C::sm4, .mode = Mode::ecb, .params = CipherParams::null}),
      opens("SM4-ECB with invalid padding is passed on whole",
            {.cipherOid = oid::sm4Ecb, .cipher = C::sm4, .mode = Mode::ecb, .plaintext = noPadding, .pad = false}),
      opens("SM4-ECB data that happens to end in padding loses it",
            {.cipherOid = oid::sm4Ecb, .cipher = C::sm4, .mode = Mode::ecb, .plaintext = padded}),
      opens("plain SM4 OID with an IV: CBC", {.cipherOid = oid::sm4, .cipher = C::sm4}),
      opens("plain SM4 OID without parameters: ECB", {.cipherOid = oid::sm4, .cipher = C::sm4, .mode = Mode::ecb}),
      refuses("plain SM4 OID with NULL parameters", {.cipherOid = oid::sm4, .cipher = C::sm4,
                                                     .params = CipherParams::null},
              std::string(kDecryptionError)),
      refuses("RC2-CBC is no PBES2 cipher", {.cipherOid = oid::rc2Cbc}, "pbes: unsupported cipher (OID: 1.2.840.113549.3.2)"),
      refuses("unknown cipher", {.cipherOid = "1.2.3.4.5"}, "pbes: unsupported cipher (OID: 1.2.3.4.5)"),
      refuses("unknown cipher and unknown KDF report the cipher", {.kdf = "1.2.3.9", .cipherOid = "1.2.3.4.5"},
              "pbes: unsupported cipher (OID: 1.2.3.4.5)"),
      refuses("unknown KDF", {.kdf = "1.2.840.113549.1.5.99"}, "pbes: unsupported KDF (OID: 1.2.840.113549.1.5.99)"),
      refuses("GCM without ICV length (reads as 12)", {.cipherOid = oid::aes128gcm, .mode = Mode::gcm, .icv = std::nullopt},
              std::string(kDecryptionError)),
      refuses("SM4-GCM without ICV length", {.cipherOid = oid::sm4Gcm, .cipher = C::sm4, .mode = Mode::gcm,
                                             .icv = std::nullopt},
              std::string(kDecryptionError)),
      refuses("GCM with ICV length 12", {.cipherOid = oid::aes128gcm, .mode = Mode::gcm, .icv = 12},
              std::string(kDecryptionError)),
      refuses("GCM with an empty nonce", {.cipherOid = oid::aes128gcm, .mode = Mode::gcm, .nonceLength = 0},
              std::string(kDecryptionError)),
      refuses("GCM data shorter than the tag", {.cipherOid = oid::aes128gcm, .mode = Mode::gcm, .dropBytes = 400},
              std::string(kDecryptionError)),
      refuses("GCM tag cut short", {.cipherOid = oid::aes128gcm, .mode = Mode::gcm, .dropBytes = 1},
              std::string(kDecryptionError)),
      refuses("GCM parameters absent", {.cipherOid = oid::aes128gcm, .mode = Mode::gcm, .params = CipherParams::absent},
              std::string(kDecryptionError)),
      refuses("CBC IV of the wrong length", {.ivLength = 8}, std::string(kDecryptionError)),
      refuses("DES-CBC with a 16-byte IV", {.cipherOid = oid::desCbc, .cipher = C::des, .ivLength = 16},
              std::string(kDecryptionError)),
      refuses("CBC parameters absent", {.params = CipherParams::absent}, std::string(kDecryptionError)),
      refuses("CBC parameters NULL", {.params = CipherParams::null}, std::string(kDecryptionError)),
      refuses("CBC partial block", {.dropBytes = 1}, std::string(kDecryptionError)),
      refuses("CBC without padding", {.plaintext = noPadding, .pad = false}, std::string(kDecryptionError)),
      refuses("CBC empty data", {.dropBytes = 400}, std::string(kDecryptionError)),
      refuses("SM4-ECB partial block", {.cipherOid = oid::sm4Ecb, .cipher = C::sm4, .mode = Mode::ecb, .dropBytes = 3},
              std::string(kDecryptionError)),
  });
}

// CBC under a wrong key can by chance end in valid padding, so its test has to allow for garbage.
// GCM verifies a tag over the ciphertext, so here a refusal can be demanded outright.
TEST(DecryptPrivateKeyInfo, WrongPasswordUnderGcmIsCertainlyRefused) {
  for (const char* cipherOid : {oid::aes256gcm, oid::sm4Gcm}) {
    Recipe r{.cipherOid = cipherOid, .mode = Mode::gcm};
    // The loop varies only the OID, so the cipher that encrypts must be chosen to match. Otherwise
    // the refusal would come from the wrong algorithm and say nothing about the password.
    r.cipher = std::string_view(cipherOid) == oid::sm4Gcm ? BlockCipher::sm4 : BlockCipher::aes256;
    Row row = refuses(cipherOid, r, std::string(kDecryptionError));
    // Changed after the file was built under "pw", so only the opening password differs, and only
    // in the case of one letter.
    row.password = "pW";
    runRows({row});
  }
}

TEST(DecryptPrivateKeyInfo, Pbes1) {
  using H = HashAlgorithm;
  using C = BlockCipher;
  // The MD2 row with a 60 MiB salt sits exactly on MD2's iteration limit, so the count passes and
  // the total work is what refuses it. The MD5 row one above that limit has a dummy key, so it
  // also drops a byte: reaching the partial-block error proves the count was accepted. The raw
  // rows expect the parser's own asn1 messages, unlike PBES2, where broken parameters get a
  // general one. In them, 01 followed by eight zero bytes is 2^64, and 0001 has a needless leading
  // zero.
  runRows({
      opens("MD2 and DES", {.scheme = oid::pbeMd2Des, .cipher = C::des, .pbes1Hash = H::md2}),
      opens("MD2 and RC2", {.scheme = oid::pbeMd2Rc2, .cipher = C::rc2_64, .pbes1Hash = H::md2}),
      opens("MD5 and DES", {.scheme = oid::pbeMd5Des, .cipher = C::des, .pbes1Hash = H::md5}),
      opens("MD5 and RC2", {.scheme = oid::pbeMd5Rc2, .cipher = C::rc2_64, .pbes1Hash = H::md5}),
      opens("SHA-1 and DES", {.scheme = oid::pbeSha1Des, .cipher = C::des, .pbes1Hash = H::sha1}),
      opens("SHA-1 and RC2", {.scheme = oid::pbeSha1Rc2, .cipher = C::rc2_64, .pbes1Hash = H::sha1}),
      opens("iterationCount 0 works like 1", {.scheme = oid::pbeMd5Des, .iterations = 0, .cipher = C::des,
                                              .pbes1Hash = H::md5}),
      opens("long salt", {.scheme = oid::pbeSha1Des, .cipher = C::des, .pbes1Hash = H::sha1, .salt = Bytes(40, 7)}),
      refuses("partial block", {.scheme = oid::pbeMd5Des, .cipher = C::des, .pbes1Hash = H::md5, .dropBytes = 1},
              std::string(kDecryptionError)),
      refuses("bad padding", {.scheme = oid::pbeSha1Rc2, .cipher = C::rc2_64, .pbes1Hash = H::sha1,
                              .plaintext = unhex("0102030405060700"), .pad = false},
              std::string(kDecryptionError)),
      refuses("empty data", {.scheme = oid::pbeSha1Des, .cipher = C::des, .pbes1Hash = H::sha1, .dropBytes = 400},
              std::string(kDecryptionError)),
      refuses("above the iteration limit", {.scheme = oid::pbeSha1Des, .iterations = kMaxIterations + 1,
                                            .cipher = C::des, .pbes1Hash = H::sha1},
              "pbes: iteration count above the limit of 10000000"),
      refuses("MD2 above its own iteration limit", {.scheme = oid::pbeMd2Rc2, .iterations = kMaxMd2Iterations + 1,
                                                    .cipher = C::rc2_64, .pbes1Hash = H::md2},
              "pbes: iteration count above the limit of 1000000"),
      refuses("MD2 hashing a 60 MiB salt", {.scheme = oid::pbeMd2Des, .iterations = kMaxMd2Iterations,
                                            .cipher = C::des, .pbes1Hash = H::md2, .salt = Bytes(60 << 20, 0x73)},
              "pbes: key derivation work above the limit of 12000000000 units"),
      refuses("MD5 is not held to MD2's limit", {.scheme = oid::pbeMd5Des, .iterations = kMaxMd2Iterations + 1,
                                                 .cipher = C::des, .pbes1Hash = H::md5, .dropBytes = 1},
              std::string(kDecryptionError)),
      refusesRaw("parameters absent", seq({algorithm(oid::pbeMd5Des, std::nullopt), octets(Bytes(16))}),
              "asn1: syntax error: sequence truncated"),
      refusesRaw("parameters NULL", seq({algorithm(oid::pbeMd5Des, null()), octets(Bytes(16))}),
              "asn1: structure error: expected sequence, found null"),
      refusesRaw("salt missing", seq({algorithm(oid::pbeSha1Des, seq({integer(2048)})), octets(Bytes(16))}),
              "asn1: structure error: expected octet string, found integer"),
      refusesRaw("iterationCount too large",
              seq({algorithm(oid::pbeSha1Rc2, seq({octets(Bytes(8)), unhex("0209 010000000000000000")})),
                   octets(Bytes(16))}),
              "asn1: structure error: integer too large"),
      refusesRaw("iterationCount not minimal",
              seq({algorithm(oid::pbeMd2Rc2, seq({octets(Bytes(8)), unhex("0202 0001")})), octets(Bytes(16))}),
              "asn1: syntax error: integer not minimally encoded"),
  });
}

// Broken PBES2 and KDF structures, built piece by piece.
TEST(DecryptPrivateKeyInfo, Pbes2Structures) {
  // Two full blocks of arbitrary bytes. The rows are refused over their structure, so this content
  // is never expected to decrypt.
  const Bytes data = octets(Bytes(32, 1));
  const Bytes cbc = algorithm(oid::aes128cbc, octets(Bytes(16, 2)));
  // Valid on its own, so the row that uses it is refused only because the cipher is missing.
  const Bytes goodKdf = algorithm(oid::pbkdf2, seq({octets(Bytes(8, 3)), integer(1)}));
  auto file = [&](std::string_view scheme, const std::optional<Bytes>& params) {
    return seq({algorithm(scheme, params), data});
  };
  // Supplies a valid cipher, so whatever is refused comes from the KDF part that the row passes
  // in.
  auto withKdf = [&](std::string_view kdf, const std::optional<Bytes>& params) {
    return file(oid::pbes2, seq({algorithm(kdf, params), cbc}));
  };
  // The message tells the level of the fault. Missing parts of the PBES2 SEQUENCE, including a KDF
  // without an OID, give "invalid PBES2 parameters"; faults inside a known KDF's parameters give
  // "invalid KDF parameters". An unknown KDF is named before its absent parameters are noticed.
  // keyLength must fit 64 bits even though its value is otherwise ignored.
  runRows({
      refusesRaw("PKCS#12 scheme", file(oid::pkcs12Sha3Des, seq({octets(Bytes(8)), integer(2048)})),
              "pkcs8: only part of PBES1/PBES2 supported"),
      refusesRaw("unknown scheme", file("1.2.3.4", std::nullopt), "pkcs8: only part of PBES1/PBES2 supported"),
      refusesRaw("PBES2 without parameters", file(oid::pbes2, std::nullopt), "pkcs8: invalid PBES2 parameters"),
      refusesRaw("SM PBES2 without parameters", file(oid::pbes2Sm, std::nullopt), "pkcs8: invalid PBES2 parameters"),
      refusesRaw("PBES2 parameters NULL", file(oid::pbes2, null()), "pkcs8: invalid PBES2 parameters"),
      refusesRaw("PBES2 parameters empty", file(oid::pbes2, seq({})), "pkcs8: invalid PBES2 parameters"),
      refusesRaw("PBES2 parameters without a cipher", file(oid::pbes2, seq({goodKdf})), "pkcs8: invalid PBES2 parameters"),
      refusesRaw("PBES2 KDF without an OID", file(oid::pbes2, seq({seq({null()}), cbc})),
              "pkcs8: invalid PBES2 parameters"),
      refusesRaw("PBKDF2 without parameters", withKdf(oid::pbkdf2, std::nullopt), "pbes: invalid KDF parameters"),
      refusesRaw("PBKDF2 parameters NULL", withKdf(oid::pbkdf2Sm, null()), "pbes: invalid KDF parameters"),
      refusesRaw("PBKDF2 salt as otherSource", withKdf(oid::pbkdf2, seq({algorithm("1.2.3", std::nullopt), integer(1)})),
              "pbes: invalid KDF parameters"),
      refusesRaw("PBKDF2 iterationCount missing", withKdf(oid::pbkdf2, seq({octets(Bytes(8))})),
              "pbes: invalid KDF parameters"),
      refusesRaw("PBKDF2 iterationCount above 64 bits",
              withKdf(oid::pbkdf2, seq({octets(Bytes(8)), unhex("0209 010000000000000000")})),
              "pbes: invalid KDF parameters"),
      refusesRaw("PBKDF2 keyLength above 64 bits",
              withKdf(oid::pbkdf2, seq({octets(Bytes(8)), integer(1), unhex("0209 010000000000000000")})),
              "pbes: invalid KDF parameters"),
      refusesRaw("PBKDF2 prf without an OID", withKdf(oid::pbkdf2, seq({octets(Bytes(8)), integer(1), seq({null()})})),
              "pbes: invalid KDF parameters"),
      refusesRaw("scrypt without parameters", withKdf(oid::scrypt, std::nullopt), "pbes: invalid KDF parameters"),
      refusesRaw("scrypt p missing", withKdf(oid::scrypt, seq({octets(Bytes(8)), integer(16), integer(1)})),
              "pbes: invalid KDF parameters"),
      refusesRaw("unknown KDF without parameters", withKdf("1.2.3", std::nullopt), "pbes: unsupported KDF (OID: 1.2.3)"),
  });
}

// ---- the newer commands' reading (openEncryptedPrivateKeyInfo) ----

// A key under one of PKCS#12's schemes (RFC 7292 appendix C), as GnuTLS and
// OpenSSL 1.x write them: key (ID 1) and IV (ID 2) from the PKCS#12
// derivation with SHA-1 over the password as a BMPString.
struct Pkcs12Recipe {
  const char* scheme = oid::pkcs12Sha3Des;
  std::optional<BlockCipher> cipher = BlockCipher::desEde3;  // nullopt: RC4
  // Set by hand to suit the scheme and not checked against `cipher`: 24 bytes for three DES keys,
  // 16 for two or for 128 bits, 5 for 40 bits.
  size_t keyLength = 24;
  int64_t iterations = 2048;
  std::string password = "pw";
};

// Unlike build(), this has no dummy key, so the row's iteration count is run in full for the key
// and, with a block cipher, again for the IV. A failing step throws from value(), which ends the
// test that is building its table.
Bytes buildPkcs12(const Pkcs12Recipe& r) {
  const Bytes salt = unhex("0807060504030201");
  const SecureBytes pass = pkcs12Password(r.password);
  // Clamped for the derivation only. The file below gets the original count, so a row can present
  // 0 to the reader.
  const uint64_t count = static_cast<uint64_t>(std::max<int64_t>(r.iterations, 1));
  // Password, salt and count are the same for both uses; the id alone makes the key and the IV
  // different byte strings.
  const auto derive = [&](Pkcs12KeyId id, size_t n) {
    const SecureBytes k = pkcs12Kdf(HashAlgorithm::sha1, id, pass, salt, count, n).value();
    return Bytes(k.begin(), k.end());
  };
  const Bytes key = derive(Pkcs12KeyId::key, r.keyLength);
  Bytes data;
  if (r.cipher) {
    // The IV isn't written into the file, so the reader must repeat this derivation to decrypt the
    // first block correctly.
    data = cbcEncryptPadded(*r.cipher, key, derive(Pkcs12KeyId::iv, blockSize(*r.cipher)), plainKey()).value();
  } else {
    // RC4 is a stream cipher, so this branch needs neither IV nor padding, and the encrypted data
    // is as long as the key file.
    const SecureBytes sealed = rc4(key, plainKey()).value();
    data.assign(sealed.begin(), sealed.end());
  }
  return seq({algorithm(r.scheme, seq({octets(salt), integer(r.iterations)})), octets(data)});
}

// One input read both ways: by key-privkey (decryptPrivateKeyInfo) and by
// the newer commands; nullopt: it decrypts to plain.der.
struct BothRow {
  std::string name;
  Bytes input;
  // Expected outcome per reader, each nullopt for success or the exact message. Keeping both in
  // one row makes every difference between the readers visible side by side.
  std::optional<std::string> keyPrivkey;
  std::optional<std::string> newer;
  std::string password = "pw";
};

TEST(OpenEncryptedPrivateKeyInfo, TakesPkcs12SchemesAndRefusesCountsBelowOne) {
  using H = HashAlgorithm;
  using C = BlockCipher;
  // Also the newer reader's answer to a scheme unknown to both, which is why the last use of it
  // fills both columns.
  const std::string onlyPbes = "pkcs8: only part of PBES1/PBES2 supported";
  // The number in parentheses is the count as the file states it, so the row with -5 needs a
  // message of its own.
  const std::string notPositive0 = "pbes: 迭代次数必须为正数 (0)";
  // The counts 0, -5 and 1 mark the boundary: the first reader opens all three, the newer one only
  // 1. For "another password" the file is made under "other" and opened with the default "pw". For
  // GCM the newer reader names the parameter at fault where the first gives the general decryption
  // error, and it accepts a bare nonce, which the first refuses.
  const BothRow rows[] = {
      {"PBES2 as OpenSSL writes it", readFixture("pbes2-aes256-cbc-sha256.der"), std::nullopt, std::nullopt,
       "tavrik-test"},
      {"PBES1 as OpenSSL writes it", readFixture("pbes1-sha1-des.der"), std::nullopt, std::nullopt, "tavrik-test"},
      {"PBKDF2 iterationCount 0", build({.iterations = 0}), std::nullopt, notPositive0},
      {"PBKDF2 iterationCount -5", build({.iterations = -5}), std::nullopt, "pbes: 迭代次数必须为正数 (-5)"},
      {"PBKDF2 iterationCount 1", build({.iterations = 1}), std::nullopt, std::nullopt},
      {"PBES1 iterationCount 0", build({.scheme = oid::pbeMd5Des, .iterations = 0, .cipher = C::des, .pbes1Hash = H::md5}),
       std::nullopt, notPositive0},
      {"prf HMAC-SM3 with NULL parameters",
       build({.prf = oid::hmacSm3, .prfParams = null(), .prfUsed = H::sm3}), std::nullopt, std::nullopt},
      {"prf HMAC-SM3 without parameters", build({.prf = oid::hmacSm3, .prfUsed = H::sm3}), std::nullopt, std::nullopt},
      {"pbeWithSHAAnd3-KeyTripleDES-CBC", buildPkcs12({}), onlyPbes, std::nullopt},
      {"pbeWithSHAAnd2-KeyTripleDES-CBC",
       buildPkcs12({.scheme = oid::pkcs12Sha2Des, .cipher = C::desEde, .keyLength = 16}), onlyPbes, std::nullopt},
      {"pbeWithSHAAnd128BitRC2-CBC",
       buildPkcs12({.scheme = oid::pkcs12ShaRc2_128, .cipher = C::rc2_128, .keyLength = 16}), onlyPbes, std::nullopt},
      {"pbeWithSHAAnd40BitRC2-CBC",
       buildPkcs12({.scheme = oid::pkcs12ShaRc2_40, .cipher = C::rc2_40, .keyLength = 5}), onlyPbes, std::nullopt},
      {"pbeWithSHAAnd128BitRC4", buildPkcs12({.scheme = oid::pkcs12ShaRc4_128, .cipher = std::nullopt, .keyLength = 16}),
       onlyPbes, std::nullopt},
      {"pbeWithSHAAnd40BitRC4", buildPkcs12({.scheme = oid::pkcs12ShaRc4_40, .cipher = std::nullopt, .keyLength = 5}),
       onlyPbes, std::nullopt},
      {"a PKCS#12 scheme with a non-ASCII password", buildPkcs12({.password = "口令"}), onlyPbes, std::nullopt, "口令"},
      {"a PKCS#12 scheme under another password", buildPkcs12({.password = "other"}), onlyPbes,
       std::string(kDecryptionError)},
      {"a PKCS#12 scheme with iterations 0", buildPkcs12({.iterations = 0}), onlyPbes, notPositive0},
      {"a PKCS#12 scheme above the iteration limit", buildPkcs12({.iterations = kMaxIterations + 1}), onlyPbes,
       "pbes: iteration count above the limit of 10000000"},
      {"PKCS#12 parameters without iterations",
       seq({algorithm(oid::pkcs12Sha3Des, seq({octets(Bytes(8))})), octets(Bytes(16))}), onlyPbes,
       "pkcs8: invalid PBE parameters"},
      {"an unknown scheme", seq({algorithm("1.2.3.4", std::nullopt), octets(Bytes(16))}), onlyPbes, onlyPbes},
      // GCM's parameters: faults in their own words before anything is
      // derived, and the nonce alone as Botan writes it.
      {"GCM without icvLen (12 by default)",
       build({.cipherOid = oid::aes128gcm, .cipher = C::aes128, .mode = Mode::gcm, .icv = std::nullopt}),
       std::string(kDecryptionError), "pbes: GCM 的认证标签长度为 12 字节 (GCMParameters 未写 icvLen，按默认值)，只支持 16 字节"},
      {"GCM with the nonce alone",
       build({.cipherOid = oid::sm4Gcm, .cipher = C::sm4, .mode = Mode::gcm, .params = CipherParams::nonceAlone}),
       std::string(kDecryptionError), std::nullopt},
      {"GCM with an empty nonce",
       build({.cipherOid = oid::aes256gcm, .cipher = C::aes256, .mode = Mode::gcm, .nonceLength = 0}),
       std::string(kDecryptionError), "pbes: GCM 的 nonce 为空"},
  };
  const Bytes plain = plainKey();
  for (const auto& row : rows) {
    expectOutcome(row.name + " (key-privkey)", row.input, row.password, row.keyPrivkey, plain);
    // Takes the password as a string, where the other reader takes bytes, because PKCS#12 schemes
    // need it converted to another encoding before deriving.
    auto newer = openEncryptedPrivateKeyInfo(row.input, row.password);
    if (row.newer) {
      // This assertion is in the test body itself, so a failure ends the loop and later rows
      // aren't run, unlike a failure inside expectOutcome().
      ASSERT_FALSE(newer.has_value()) << row.name;
      EXPECT_EQ(newer.error().message, *row.newer) << row.name;
    } else {
      ASSERT_TRUE(newer.has_value()) << row.name << ": " << newer.error().message;
      EXPECT_EQ(tohex(Bytes(newer->begin(), newer->end())), tohex(plain)) << row.name;
    }
  }
}

// The copies of the file a caller holds count with scrypt's memory, before
// anything is derived.
TEST(OpenEncryptedPrivateKeyInfo, CountsTheCopiesHeldWithScryptsMemory) {
  // N = 2^20 is beyond cheapToDerive(), so the file holds a dummy key and costs no derivation.
  // That is enough, since the limit must refuse it before a key is needed.
  const Bytes file = build({.kdf = oid::scrypt, .n = 1 << 20, .r = 8, .p = 1});
  const uint64_t memory = scryptMemory(1 << 20, 8, 1);
  // What the limit leaves once scrypt's memory and this file are counted. With the limit of
  // 1074790400 bytes quoted in the tables and 128*8*(2^20+1+2) = 1073744896 for scrypt, 1045504
  // bytes remain before the file's size is taken off. The subtraction is unsigned, so the
  // parameters must stay below the limit.
  const uint64_t room = kMaxDerivationMemory - memory - file.size();
  // The third argument is what the caller already holds besides this file. One byte more than the
  // room puts the sum just over the limit.
  auto over = openEncryptedPrivateKeyInfo(file, "pw", room + 1);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().kind, ErrorKind::limitExceeded);
  // The input figure in the message is the file plus what the caller holds, so it must come to
  // file.size() + room + 1.
  EXPECT_EQ(over.error().message, "pbes: scrypt 内存 128*r*(N+p+2) 加上内存中的输入 " +
                                      std::to_string(file.size() + room + 1) + " 字节，超过上限 " +
                                      std::to_string(kMaxDerivationMemory) + " 字节");
}

// Trailing bytes and trailing SEQUENCE elements are ignored at every level.
TEST(DecryptPrivateKeyInfo, IgnoresWhatFollows) {
  const Bytes plain = plainKey();
  const Bytes salt = unhex("0102030405060708");
  const Bytes iv(16, 9);
  // Built by hand because build() has no place for extra elements. The hash, the 5 iterations and
  // the 16-byte length must agree with what the kdf structure below declares.
  auto key = pbkdf2(HashAlgorithm::sha256, text("pw"), salt, 5, 16);
  ASSERT_TRUE(key.has_value());
  const Bytes k(key->begin(), key->end());
  const Bytes data = cbcEncrypt(BlockCipher::aes128, k, iv, pkcs7Pad(plain, 16)).value();
  // A complete BOOLEAN element, so each SEQUENCE that ends in it is still well-formed DER and
  // merely longer than expected.
  const Bytes extra = unhex("0101ff");
  // The inner extra follows the prf, the last element PBKDF2 defines, so it can't be mistaken for
  // an optional field that was left out.
  const Bytes kdf = seq({oidOf(oid::pbkdf2),
                         seq({octets(salt), integer(5), integer(16), algorithm(oid::hmacSha256, null()), extra}), extra});
  const Bytes cipher = seq({oidOf(oid::aes128cbc), octets(iv), extra});
  const Bytes scheme = seq({oidOf(oid::pbes2), seq({kdf, cipher, extra}), extra});
  // The last four bytes lie outside the outer SEQUENCE and need not parse as DER. The reader has
  // to stop at the length which that SEQUENCE declares.
  const Bytes file = concat(seq({scheme, octets(data), extra}), unhex("deadbeef"));
  expectOutcome("extras everywhere", file, "pw", std::nullopt, plain);
}

}  // namespace
