// The PKCS#12 reader: the files `openssl pkcs12 -export` writes (and the BER,
// PBMAC1 and hostile ones scripts/make-pkcs12-fixtures makes from them),
// checked against what openssl itself found in them; then one valid PFX
// built here with one field broken per row.
#include "keys/pkcs12.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/ciphers.h"
#include "crypto/curves.h"
#include "crypto/digests.h"
#include "crypto/hmac.h"
#include "crypto/pbkdf.h"
#include "crypto/pkcs12_kdf.h"
#include "der/oids.h"
#include "der/pem.h"
#include "der_build.h"
#include "display/scheme_names.h"
#include "keys/kdf_limits.h"
#include "test_util.h"
#include "text/base64.h"

namespace {

using namespace build;
using Bytes = std::vector<uint8_t>;

constexpr std::string_view kPassword = "tavrik-test";
// Compared as a whole message: a failed MAC belongs to the file, so no content or bag number
// stands in it. kDecryptionError, in contrast, is appended to a position such as "pkcs12: content
// 2: ".
constexpr std::string_view kWrongPassword = "pkcs12: mac verification failed: wrong password";
constexpr std::string_view kDecryptionError = "pbes: decryption error, please verify the password and try again";

// A file that cannot be opened records a failure but does not stop the test: the caller gets empty
// bytes and fails again on those. Binary mode keeps line-ending translation away from the DER.
Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
Bytes fixture(const std::string& name) { return readFile(std::string(TAVRIK_FIXTURES) + "/pkcs12/" + name); }
Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }
// Copies, despite the name: the DER builders take plain vectors, while digests and MACs come as
// SecureBytes.
Bytes view(const SecureBytes& s) { return Bytes(s.begin(), s.end()); }

// The names the reports give the schemes read.
std::string nameOf(const std::optional<PbeScheme>& s) { return s ? pbeSchemeName(*s) : ""; }
std::vector<std::string> namesOf(const std::vector<PbeScheme>& schemes) {
  std::vector<std::string> out;
  for (const auto& s : schemes) out.push_back(pbeSchemeName(s));
  return out;
}

// ---- what openssl found in each fixture (expected.tsv) ----

struct ExpectedBag {
  std::string kind;  // "cert" or "key"
  std::string friendlyName;
  std::string localKeyId;
  std::vector<std::string> rest;  // cert: SHA-256 of the DER; key: "ec" curve point, or "rsa" bits
};

// Reads the table into a map from fixture name to its bags, in the order of the lines. The columns
// are file, kind, friendly name, local key id and then one or more values that go to `rest`: a
// line ending in "rsa" and "2048" gives rest = {"rsa", "2048"}.
std::map<std::string, std::vector<ExpectedBag>> expectations() {
  std::map<std::string, std::vector<ExpectedBag>> out;
  std::istringstream lines(std::string(asText(fixture("expected.tsv"))));
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string f; std::getline(split, f, '\t');) fields.push_back(f);
    // Skips blank and short lines. Five fields are the least that leave `rest` with a value, and
    // begin() + 4 below would run past the end with fewer than four.
    if (fields.size() < 5) continue;
    out[fields[0]].push_back({fields[1], fields[2], fields[3], {fields.begin() + 4, fields.end()}});
  }
  return out;
}

// Brings an optional into the table's notation, where "-" means absent. A name that is present but
// empty stays "" and so does not pass for a missing one.
std::string orDash(const std::optional<std::string>& s) { return s.value_or("-"); }
std::string orDash(const std::optional<std::vector<uint8_t>>& b) { return b ? tohex(*b) : "-"; }

std::vector<std::string> publicParts(const PrivateKey& key) {
  if (key.ec) {
    const ECPublicKey& p = key.ec->publicKey();
    return {"ec", std::string(curveOid(p.curve)), tohex(uncompressedPoint(p, coordinateBytes(p.curve)))};
  }
  if (key.kind == PrivateKeyKind::RSA) return {"rsa", std::to_string(key.modulusBits)};
  return {"other"};
}

// Compares what was read with openssl's findings, in file order per kind,
// and checks that each key found the certificate with its local key id.
void expectAsOpenSsl(const std::string& name, const Pkcs12File& file, const std::vector<ExpectedBag>& expected) {
  // The table mixes both kinds in one list, while the file keeps two vectors, so each kind has its
  // own position. Rows cert, key, cert are compared with certificates[0], keys[0] and
  // certificates[1].
  size_t certificates = 0, keys = 0;
  for (const auto& bag : expected) {
    if (bag.kind == "cert") {
      // A failed ASSERT returns from this helper only; the calling test goes on with its next
      // fixture. It must come before the index below is used.
      ASSERT_LT(certificates, file.certificates.size()) << name;
      const Pkcs12Certificate& c = file.certificates[certificates++];
      EXPECT_EQ(orDash(c.friendlyName), bag.friendlyName) << name;
      EXPECT_EQ(orDash(c.localKeyId), bag.localKeyId) << name;
      // The single digest is wrapped in a vector so that the whole of `rest` is compared: an
      // additional column in the table would fail too.
      EXPECT_EQ(std::vector<std::string>{tohex(digestOf(HashAlgorithm::sha256, c.certificate.der))}, bag.rest) << name;
    } else {
      ASSERT_LT(keys, file.keys.size()) << name;
      const Pkcs12Key& k = file.keys[keys++];
      EXPECT_EQ(orDash(k.friendlyName), bag.friendlyName) << name;
      EXPECT_EQ(orDash(k.localKeyId), bag.localKeyId) << name;
      EXPECT_EQ(publicParts(k.key), bag.rest) << name;
      ASSERT_TRUE(k.certificate.has_value()) << name;
      EXPECT_EQ(k.match, Pkcs12KeyMatch::localKeyId) << name;
      // `certificate` is an index into file.certificates, not a copy. at() throws on an index out
      // of range, where [] would read past the end.
      EXPECT_EQ(file.certificates.at(*k.certificate).localKeyId, k.localKeyId) << name;
    }
  }
  // The loop only proves that what openssl found is there. These counts catch the opposite:
  // certificates or keys that were read but that openssl did not list.
  EXPECT_EQ(certificates, file.certificates.size()) << name;
  EXPECT_EQ(keys, file.keys.size()) << name;
}

// ---- the fixtures ----

const std::string kDefault = "PBES2 PBKDF2-HMAC-SHA256 AES-256-CBC";

// One file opened with one password. `schemes` holds the distinct encryption schemes in the order
// they are met, so a file that uses the same one for its certificates and its key has a single
// entry.
struct FixtureCase {
  const char* file;
  std::optional<std::string> password;
  std::string mac;  // the MAC's name; empty: none
  std::vector<std::string> schemes;
  Pkcs12PasswordForm form = Pkcs12PasswordForm::text;
};

TEST(ReadPkcs12, FilesWrittenByOpenSsl) {
  using F = Pkcs12PasswordForm;
  const std::string pw(kPassword);
  const FixtureCase cases[] = {
      {"default-p256.p12", pw, "HMAC-SHA256", {kDefault}},
      {"default-sm2.p12", pw, "HMAC-SHA256", {kDefault}},
      {"rsa.p12", pw, "HMAC-SHA256", {kDefault}},
      {"legacy.p12", pw, "HMAC-SHA1", {"PBE-SHA1-RC2-40", "PBE-SHA1-3DES"}},
      {"sm4-cbc.p12", pw, "HMAC-SHA256", {"PBES2 PBKDF2-HMAC-SHA256 SM4-CBC"}},
      {"pbe-sha1-3des.p12", pw, "HMAC-SHA256", {"PBE-SHA1-3DES"}},
      {"pbe-sha1-2des.p12", pw, "HMAC-SHA256", {"PBE-SHA1-2DES"}},
      {"pbe-sha1-rc2-40.p12", pw, "HMAC-SHA256", {"PBE-SHA1-RC2-40"}},
      {"pbe-sha1-rc2-128.p12", pw, "HMAC-SHA256", {"PBE-SHA1-RC2-128"}},
      {"pbe-sha1-rc4-40.p12", pw, "HMAC-SHA256", {"PBE-SHA1-RC4-40"}},
      {"pbe-sha1-rc4-128.p12", pw, "HMAC-SHA256", {"PBE-SHA1-RC4-128"}},
      {"mac-sm3.p12", pw, "HMAC-SM3", {kDefault}},
      {"mac-sha512-224.p12", pw, "HMAC-SHA512-224", {kDefault}},
      {"nomac.p12", pw, "", {}},
      {"nomac.p12", std::nullopt, "", {}, F::absent},  // nothing encrypted: any password
      {"chinese-password.p12", "口令测试", "HMAC-SHA256", {kDefault}},
      {"chinese-password-legacy.p12", "口令测试", "HMAC-SHA1", {"PBE-SHA1-RC2-40", "PBE-SHA1-3DES"}},
      {"empty-password.p12", "", "HMAC-SHA256", {kDefault}, F::empty},
      {"empty-password.p12", std::nullopt, "HMAC-SHA256", {kDefault}, F::empty},
      {"empty-password-legacy.p12", "", "HMAC-SHA1", {"PBE-SHA1-RC2-40", "PBE-SHA1-3DES"}, F::empty},
      {"empty-password-legacy.p12", std::nullopt, "HMAC-SHA1", {"PBE-SHA1-RC2-40", "PBE-SHA1-3DES"}, F::empty},
      // openssl leaves the certificates of a file without a MAC unencrypted.
      {"empty-password-nomac.p12", "", "", {"PBE-SHA1-3DES"}, F::empty},
      {"empty-password-nomac.p12", std::nullopt, "", {"PBE-SHA1-3DES"}, F::empty},
      {"chain.p12", pw, "HMAC-SHA256", {kDefault}},
      {"ber-legacy.p12", pw, "HMAC-SHA1", {"PBE-SHA1-RC2-40", "PBE-SHA1-3DES"}},
      {"ber-chain.p12", pw, "HMAC-SHA256", {kDefault}},
      {"pbmac1.p12", pw, "PBMAC1 PBKDF2-HMAC-SHA256 HMAC-SHA256", {kDefault}},
      {"nested.p12", pw, "HMAC-SHA256", {kDefault}},
  };
  const auto expected = expectations();
  for (const auto& c : cases) {
    const std::string name = std::string(c.file) + (c.password ? " with \"" + *c.password + "\"" : " without password");
    auto file = readPkcs12(fixture(c.file), c.password);
    ASSERT_TRUE(file.has_value()) << name << ": " << file.error().message;
    EXPECT_EQ(file->mac ? macName(*file->mac) : "", c.mac) << name;
    if (file->mac) {
      EXPECT_EQ(file->mac->iterations, 2048u) << name;
    }
    EXPECT_EQ(namesOf(file->schemes), c.schemes) << name;
    EXPECT_EQ(file->password, c.form) << name;
    ASSERT_TRUE(expected.contains(c.file)) << name;
    expectAsOpenSsl(name, *file, expected.at(c.file));
  }
}

TEST(ReadPkcs12, WhereEachPartAndKeyCameFrom) {
  auto legacy = readPkcs12(fixture("legacy.p12"), std::string(kPassword));
  ASSERT_TRUE(legacy.has_value()) << legacy.error().message;
  ASSERT_EQ(legacy->contents.size(), 2u);
  EXPECT_TRUE(legacy->contents[0].encrypted);
  EXPECT_EQ(nameOf(legacy->contents[0].scheme), "PBE-SHA1-RC2-40");
  EXPECT_FALSE(legacy->contents[1].encrypted);
  EXPECT_EQ(legacy->contents[1].bags, 1u);
  EXPECT_EQ(nameOf(legacy->certificates[0].scheme), "PBE-SHA1-RC2-40");
  EXPECT_TRUE(legacy->keys[0].shrouded);
  EXPECT_EQ(nameOf(legacy->keys[0].scheme), "PBE-SHA1-3DES");
  EXPECT_EQ(legacy->mac->oid, oids::kSha1);
  EXPECT_FALSE(legacy->mac->pbmac1);

  auto plain = readPkcs12(fixture("nomac.p12"), std::string(kPassword));
  ASSERT_TRUE(plain.has_value()) << plain.error().message;
  EXPECT_FALSE(plain->mac.has_value());
  ASSERT_EQ(plain->keys.size(), 1u);
  EXPECT_FALSE(plain->keys[0].shrouded);
  EXPECT_EQ(nameOf(plain->keys[0].scheme), "");
  EXPECT_EQ(plain->keys[0].key.kind, PrivateKeyKind::SM2);
  EXPECT_EQ(nameOf(plain->certificates[0].scheme), "");

  auto chain = readPkcs12(fixture("chain.p12"), std::string(kPassword));
  ASSERT_TRUE(chain.has_value()) << chain.error().message;
  ASSERT_EQ(chain->certificates.size(), 2u);
  EXPECT_FALSE(chain->certificates[0].certificate.isCA);
  EXPECT_TRUE(chain->certificates[1].certificate.isCA);
  EXPECT_EQ(chain->keys[0].certificate, 0u);

  auto pbmac1 = readPkcs12(fixture("pbmac1.p12"), std::string(kPassword));
  ASSERT_TRUE(pbmac1.has_value()) << pbmac1.error().message;
  EXPECT_TRUE(pbmac1->mac->pbmac1);
  EXPECT_EQ(pbmac1->mac->oid, oids::kPbmac1);
  EXPECT_EQ(pbmac1->mac->hash, HashAlgorithm::sha256);
  EXPECT_EQ(pbmac1->mac->saltLength, 16u);
}

// Covers the older MAC with several hashes and PBMAC1. The rows stay close to the right password
// where they can: one letter in another case, the first half of the Chinese password, and a space
// for an empty one, which must not be taken as empty.
TEST(ReadPkcs12, AMacThatDoesNotVerifyIsAWrongPassword) {
  const struct {
    const char* file;
    std::optional<std::string> password;
  } cases[] = {
      {"default-p256.p12", "tavrik-tesT"},
      {"legacy.p12", "wrong"},
      {"mac-sm3.p12", "wrong"},
      {"pbmac1.p12", "wrong"},
      {"chinese-password.p12", "口令"},
      {"default-sm2.p12", ""},  // both empty forms tried, one message
      {"default-sm2.p12", std::nullopt},
      {"empty-password.p12", " "},
  };
  for (const auto& c : cases) {
    auto file = readPkcs12(fixture(c.file), c.password);
    ASSERT_FALSE(file.has_value()) << c.file;
    EXPECT_EQ(file.error().message, kWrongPassword) << c.file;
    EXPECT_EQ(file.error().kind, ErrorKind::wrongPassword) << c.file;
  }
}

TEST(ReadPkcs12, WithoutAMacAWrongPasswordShowsAsDecryption) {
  // The file has no MAC, and its first content, the certificates, is unencrypted and reads under
  // any password. The error can therefore first show at the key, in content 2.
  auto file = readPkcs12(fixture("empty-password-nomac.p12"), std::string("wrong"));
  ASSERT_FALSE(file.has_value());
  // The key's 3DES under a wrong key: the padding fails, or garbage does not read.
  EXPECT_TRUE(file.error().message.starts_with("pkcs12: content 2, bag 1: ")) << file.error().message;
  // With no MAC, a wrong password cannot be told from damaged data, so the error must not claim to
  // know. The exact message is left open because it depends on what the wrong key makes of the
  // ciphertext.
  EXPECT_NE(file.error().kind, ErrorKind::wrongPassword);
}

// Each is refused before any derivation: the files' MACs verify with the
// right password, and a wrong one still gets the limit's message, not the
// MAC's.
TEST(ReadPkcs12, HostileFilesAreRefusedBeforeAnyDerivation) {
  const struct {
    const char* file;
    const char* message;
  } cases[] = {
      {"hostile-mac-iterations.p12", "pkcs12: mac: pbes: iteration count above the limit of 10000000"},
      {"hostile-bag-iterations.p12", "pkcs12: content 2, bag 1: pbes: iteration count above the limit of 10000000"},
      {"hostile-nesting.p12", "pkcs12: content 3, bag 9: safe contents nested deeper than 8 levels"},
  };
  for (const auto& c : cases) {
    // The wrong password is the one that proves the order: had the MAC been checked first, it
    // would have answered with its own message.
    for (const char* password : {"tavrik-test", "wrong"}) {
      auto file = readPkcs12(fixture(c.file), std::string(password));
      ASSERT_FALSE(file.has_value()) << c.file;
      EXPECT_EQ(file.error().message, c.message) << c.file;
      EXPECT_EQ(file.error().kind, ErrorKind::limitExceeded) << c.file;
    }
  }
}

TEST(ParsePkcs12File, ReadsDerPemAndBase64AndNamesTheFormat) {
  const std::string dir = std::string(TAVRIK_FIXTURES) + "/pkcs12/";
  const Bytes der = fixture("chain.p12");
  const std::filesystem::path tmp =
      std::filesystem::temp_directory_path() / ("tavrik-pkcs12-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(tmp);
  const auto write = [&](const char* name, std::string_view content) {
    std::ofstream(tmp / name, std::ios::binary) << content;
    return (tmp / name).string();
  };
  const std::string pem = write("chain.pem", "a note\n" + pemEncode("PKCS12", der));
  const std::string base64 = write("chain.b64", " " + base64Encode(der) + "\r\n");
  for (const std::string& path : {dir + "chain.p12", pem, base64}) {
    auto file = parsePkcs12File(path, std::string(kPassword));
    ASSERT_TRUE(file.has_value()) << path << ": " << file.error().message;
    EXPECT_EQ(file->certificates.size(), 2u) << path;
  }
  std::filesystem::remove_all(tmp);

  auto missing = parsePkcs12File(dir + "no-such.p12", std::nullopt);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind, ErrorKind::fileUnreadable);

  auto notPkcs12 = parsePkcs12File(dir + "expected.tsv", std::nullopt);
  ASSERT_FALSE(notPkcs12.has_value());
  EXPECT_EQ(notPkcs12.error().kind, ErrorKind::malformedPkcs12);
  EXPECT_TRUE(notPkcs12.error().message.starts_with("pkcs12: malformed PFX")) << notPkcs12.error().message;

  auto wrong = parsePkcs12File(dir + "chain.p12", std::string("x"));
  ASSERT_FALSE(wrong.has_value());
  EXPECT_EQ(wrong.error().kind, ErrorKind::wrongPassword);
  auto over = parsePkcs12File(dir + "hostile-mac-iterations.p12", std::string("x"));
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().kind, ErrorKind::limitExceeded);
}

// ---- hand-built files ----

const std::string kPw(kPassword);
// The one salt of the hand-built files. The derivations and the parameters written into the file
// both take it from here, and they have to agree for a file to open.
const Bytes kSalt = unhex("0102030405060708");

// The known SM2 key (D = 7f8c2dbf...7cb8) as a PrivateKeyInfo; the
// hand-made certificates of tests/fixtures/certs carry its public key.
Bytes knownKey() {
  // An ECPrivateKey with only its version and the 32-byte scalar, without the optional curve and
  // public key. The curve stands in the algorithm identifier below, and the public key has to be
  // computed from the scalar before a certificate can be matched by it.
  const Bytes ec = seq({integer(1), octets(unhex("7f8c2dbf3ffb3c9941a229206b032f8e3d24515532a3718cc60b25a59b5d7cb8"))});
  return seq({integer(0), seq({oid(oids::kEcPublicKey), oid(oids::kSm2)}), octets(ec)});
}
Bytes knownCertificate() { return readFile(std::string(TAVRIK_FIXTURES) + "/certs/sm2-algorithm-oid.der"); }

// Writes each UTF-16 unit as two bytes, high byte first, so a surrogate pair simply becomes four
// bytes: U+1F511 gives d83ddd11. Unlike a password, a name has no terminator.
Bytes bmpString(std::u16string_view s) {
  Bytes b;
  for (char16_t c : s) {
    b.push_back(static_cast<uint8_t>(c >> 8));
    b.push_back(static_cast<uint8_t>(c));
  }
  return tlv(der::kBmpString, b);
}
// A PKCS#12 attribute holds a SET of values; this builds the usual one with a single value. Rows
// that need an empty or missing SET write the SEQUENCE themselves.
Bytes attribute(std::string_view type, const Bytes& value) { return seq({oid(type), set({value})}); }
Bytes friendlyName(std::u16string_view s) { return attribute(oids::kFriendlyName, bmpString(s)); }
Bytes localKeyId(const Bytes& id) { return attribute(oids::kLocalKeyId, octets(id)); }

// `value` and `attributes` are taken as encoded bytes and go in unchecked, which lets the rows
// below pass a wrong type. Without `attributes` the field is left out altogether, not written as
// an empty SET.
Bytes safeBag(std::string_view type, const Bytes& value, std::optional<Bytes> attributes = std::nullopt) {
  Bytes fields = cat({oid(type), ctx(0, {value})});
  if (attributes) fields = cat({fields, *attributes});
  return tlv(der::kSequence, fields);
}
// The certificate's DER is wrapped twice, in an OCTET STRING and then in [0], and safeBag adds a
// [0] of its own around the result.
Bytes certValue(const Bytes& der) { return seq({oid(oids::kX509CertificateType), ctx(0, {octets(der)})}); }
// Concatenates bags that are already encoded; an empty list gives an empty SEQUENCE, which is a
// valid SafeContents.
Bytes safeContents(const std::vector<Bytes>& bags) {
  Bytes all;
  for (const auto& b : bags) all.insert(all.end(), b.begin(), b.end());
  return tlv(der::kSequence, all);
}
Bytes dataContent(const Bytes& contents) { return seq({oid(oids::kPkcs7Data), ctx(0, {octets(contents)})}); }

// An absent password and an empty one give different keys here, because pkcs12Password yields no
// bytes for the first and two zero bytes for the second.
SecureBytes kdf12(Pkcs12KeyId id, std::optional<std::string_view> password, const Bytes& salt, int64_t iterations,
                  size_t length, HashAlgorithm h = HashAlgorithm::sha1) {
  return pkcs12Kdf(h, id, pkcs12Password(password), salt, static_cast<uint64_t>(iterations), length).value();
}

// PBE-SHA1-3DES over `plain`: the algorithm and the ciphertext.
Bytes pbe3desAlgorithm(int64_t iterations = 1) {
  // One iteration by default keeps the many files built in this test cheap. The count must equal
  // the one given to pbe3des, or the file will not decrypt.
  return seq({oid(oids::kPbeSha1DesEde3), seq({octets(kSalt), integer(iterations)})});
}
Bytes pbe3des(const Bytes& plain, std::optional<std::string_view> password, int64_t iterations = 1) {
  // 24 bytes are the three DES keys of 8 bytes each, and 8 bytes below are one DES block.
  // Password, salt and count are the same for both; only the ID makes the key and the IV differ.
  const SecureBytes key = kdf12(Pkcs12KeyId::key, password, kSalt, iterations, 24);
  const SecureBytes iv = kdf12(Pkcs12KeyId::iv, password, kSalt, iterations, 8);
  return cbcEncryptPadded(BlockCipher::desEde3, key, iv, plain).value();
}

// PBES2 with PBKDF2-HMAC-SM3 and SM4-CBC, as a shrouded key bag holds it.
// A count below 1 is written as given and derived as one iteration.
Bytes shrouded(const Bytes& plain, std::string_view password, int64_t iterations = 1) {
  const Bytes iv(16, 0x42);
  const SecureBytes key =
      pbkdf2(HashAlgorithm::sm3, text(password), kSalt, static_cast<uint64_t>(std::max<int64_t>(iterations, 1)), 16)
          .value();
  const Bytes algorithm = seq(
      {oid(oids::kPbes2),
       seq({seq({oid(oids::kPbkdf2), seq({octets(kSalt), integer(iterations), seq({oid(oids::kHmacSm3), null()})})}),
            seq({oid(oids::kSm4Cbc), octets(iv)})})});
  return seq({algorithm, octets(cbcEncryptPadded(BlockCipher::sm4, key, iv, plain).value())});
}

// The EncryptedData ContentInfo; each field replaceable.
struct SealedParts {
  // An empty Bytes in a field that is concatenated, like this one or `content`, removes the
  // element from the file; that is how the rows build a missing field.
  Bytes version = integer(0);
  std::string type = std::string(oids::kPkcs7Data);
  std::optional<Bytes> algorithm;  // default PBE-SHA1-3DES
  std::optional<Bytes> content;    // replaces [0] IMPLICIT ciphertext (empty: absent)
  std::optional<Bytes> plain;      // replaces the SafeContents encrypted
  // Separate from the MAC's password, so that a row can have a MAC that verifies over a part that
  // does not decrypt.
  std::optional<std::string> password = kPw;
};

// The parts of the PFX; each row changes one. The MAC is computed last,
// over whatever the authenticated safe became.
struct PfxParts {
  Bytes version = integer(3);
  std::string authSafeType = std::string(oids::kPkcs7Data);
  // Content 1. The key's local key id, 0a0b, is on no certificate, and the certificate here is not
  // the key's own, so the key can only be matched by its public key. The certificate also has an
  // unknown attribute and two friendly names.
  std::vector<Bytes> plainBags = {
      safeBag(oids::kKeyBag, knownKey(), set({friendlyName(u"密钥 \U0001F511"), localKeyId(unhex("0a0b"))})),
      safeBag(oids::kCertBag, certValue(readFile(std::string(TAVRIK_FIXTURES) + "/certs/sm2.der")),
              set({attribute("1.2.3.4", null()), friendlyName(u"first"), friendlyName(u"second")})),
  };
  // Content 2, encrypted: the certificate that carries the known key's public key.
  std::vector<Bytes> sealedBags = {safeBag(oids::kCertBag, certValue(knownCertificate()))};
  SealedParts sealed;
  std::optional<Bytes> plainContent;   // replaces the data ContentInfo
  std::vector<Bytes> moreContents;     // after the two
  std::optional<Bytes> authSafe;       // replaces the AuthenticatedSafe
  std::optional<Bytes> authSafeValue;  // replaces the authSafe ContentInfo's [0]
  bool mac = true;
  std::optional<std::string> macPassword = kPw;
  HashAlgorithm macHash = HashAlgorithm::sha256;
  // Written into the file independently of macHash, which computes the digest. With SHA-512 named,
  // the 32-byte SHA-256 digest has the wrong length; with SM3 named, whose digest is also 32
  // bytes, the length passes and only the comparison fails.
  std::string macOid = std::string(oids::kSha256);
  int64_t macIterations = 2;
  // When false, the count is left out of the file, which then means the default of 1.
  // macIterations must be 1 as well for such a MAC to verify.
  bool macIterationsField = true;
  std::optional<Bytes> macData;  // replaces the MacData
  std::optional<Bytes> trailing;
};

// The ciphertext is made with PBE-SHA1-3DES and one iteration even if `algorithm` names something
// else. A row that replaces the algorithm thus tests how its parameters are refused, not another
// way to decrypt.
Bytes sealedContent(const std::vector<Bytes>& bags, const SealedParts& s) {
  const Bytes ciphertext = pbe3des(s.plain.value_or(safeContents(bags)), s.password);
  const Bytes content = s.content.value_or(tlv(der::contextPrimitive(0), ciphertext));
  const Bytes info = tlv(der::kSequence, cat({oid(s.type), s.algorithm.value_or(pbe3desAlgorithm()), content}));
  return seq({oid(oids::kPkcs7EncryptedData), ctx(0, {seq({s.version, info})})});
}

Bytes macDataOver(const Bytes& content, const PfxParts& p) {
  const SecureBytes key = kdf12(Pkcs12KeyId::mac, p.macPassword, kSalt, std::max<int64_t>(p.macIterations, 1),
                                digestLength(p.macHash), p.macHash);
  const SecureBytes digest = hmac(p.macHash, key, content).value();
  const Bytes digestInfo = seq({seq({oid(p.macOid), null()}), octets(view(digest))});
  if (!p.macIterationsField) return seq({digestInfo, octets(kSalt)});
  return seq({digestInfo, octets(kSalt), integer(p.macIterations)});
}

// Puts the plain part first, the encrypted one second and `moreContents` after them; the "content
// 1" and "content 2" of the expected messages follow this order.
Bytes buildPfx(const PfxParts& p) {
  Bytes contents =
      cat({p.plainContent.value_or(dataContent(safeContents(p.plainBags))), sealedContent(p.sealedBags, p.sealed)});
  for (const auto& c : p.moreContents) contents = cat({contents, c});
  // Replaced before the MAC is computed, so a broken authenticated safe still has a valid MAC.
  // Otherwise each such row would end as a wrong password and never reach the parser it is meant
  // for.
  const Bytes safe = p.authSafe.value_or(tlv(der::kSequence, contents));
  // authSafeValue changes only what is written; the MAC is still computed over `safe`. Its rows
  // fail on the structure of the PFX itself.
  Bytes fields = cat({p.version, seq({oid(p.authSafeType), p.authSafeValue.value_or(ctx(0, {octets(safe)}))})});
  if (p.mac) fields = cat({fields, p.macData.value_or(macDataOver(safe, p))});
  if (p.trailing) fields = cat({fields, *p.trailing});
  return tlv(der::kSequence, fields);
}

// One input and its expected outcome. The message is compared in full, position included; with an
// empty message the file must read and `kind` is ignored.
struct Row {
  std::string name;
  Bytes input;
  std::string message;  // empty: reads
  ErrorKind kind = ErrorKind::malformed;
  std::optional<std::string> password = kPw;
};

// A row that should read but does not is reported and the loop goes on. A row that reads when it
// should fail ends the remaining rows, because error() has nothing to return for it.
void runRows(const std::vector<Row>& rows) {
  for (const auto& row : rows) {
    auto file = readPkcs12(row.input, row.password);
    if (row.message.empty()) {
      EXPECT_TRUE(file.has_value()) << row.name << ": " << file.error().message;
      continue;
    }
    ASSERT_FALSE(file.has_value()) << row.name;
    EXPECT_EQ(file.error().message, row.message) << row.name;
    EXPECT_EQ(file.error().kind, row.kind) << row.name;
  }
}

// Each call starts from fresh defaults, so no change carries over from one row to the next.
template <class Change>
Bytes with(Change change) {
  PfxParts p;
  change(p);
  return buildPfx(p);
}

TEST(ReadPkcs12, TheBuiltFileReads) {
  auto file = readPkcs12(buildPfx({}), kPw);
  ASSERT_TRUE(file.has_value()) << file.error().message;
  ASSERT_EQ(file->keys.size(), 1u);
  ASSERT_EQ(file->certificates.size(), 2u);
  const Pkcs12Key& key = file->keys[0];
  EXPECT_EQ(key.key.kind, PrivateKeyKind::SM2);
  EXPECT_EQ(key.friendlyName, "密钥 \U0001F511");  // a BMPString with a surrogate pair
  EXPECT_EQ(key.localKeyId, unhex("0a0b"));
  EXPECT_FALSE(key.shrouded);
  EXPECT_EQ(nameOf(key.scheme), "");
  // No certificate has its local key id: the one with its public key is taken.
  EXPECT_EQ(key.certificate, 1u);
  EXPECT_EQ(key.match, Pkcs12KeyMatch::publicKey);
  EXPECT_EQ(file->certificates[0].friendlyName, "first");  // unknown attributes skipped, the first name kept
  EXPECT_EQ(nameOf(file->certificates[0].scheme), "");
  EXPECT_EQ(nameOf(file->certificates[1].scheme), "PBE-SHA1-3DES");
  EXPECT_EQ(macName(*file->mac), "HMAC-SHA256");
  EXPECT_EQ(file->mac->iterations, 2u);
  EXPECT_EQ(namesOf(file->schemes), std::vector<std::string>{"PBE-SHA1-3DES"});
}

TEST(ReadPkcs12, KeysCertificatesAndBagsOfEveryKind) {
  const Bytes key = knownKey();
  auto file = readPkcs12(
      with([&](PfxParts& p) {
        p.plainBags = {
            safeBag(oids::kPkcs8ShroudedKeyBag, shrouded(key, kPw), set({localKeyId(unhex("01"))})),
            safeBag(oids::kCertBag, seq({oid("1.2.840.113549.1.9.22.2"), ctx(0, {tlv(0x16, text("x"))})})),
            safeBag(oids::kCrlBag, seq({oid("1.2.840.113549.1.9.23.1"), ctx(0, {octets({})})})),
            safeBag(oids::kSecretBag, seq({oid("1.2.3"), ctx(0, {null()})})),
            safeBag("1.2.3.4.5", null()),
            safeBag(oids::kSafeContentsBag, safeContents({safeBag(oids::kCertBag, certValue(knownCertificate()),
                                                                  set({localKeyId(unhex("01"))}))})),
        };
        p.sealedBags = {safeBag(oids::kPkcs8ShroudedKeyBag, shrouded(key, kPw))};
      }),
      kPw);
  ASSERT_TRUE(file.has_value()) << file.error().message;
  ASSERT_EQ(file->keys.size(), 2u);
  EXPECT_EQ(nameOf(file->keys[0].scheme), "PBES2 PBKDF2-HMAC-SM3 SM4-CBC");
  EXPECT_TRUE(file->keys[0].shrouded);
  EXPECT_EQ(file->keys[0].match, Pkcs12KeyMatch::localKeyId);
  EXPECT_EQ(file->keys[0].certificate, 0u);
  EXPECT_EQ(file->keys[1].certificate, 0u);
  EXPECT_EQ(file->keys[1].match, Pkcs12KeyMatch::publicKey);
  EXPECT_EQ(namesOf(file->schemes), (std::vector<std::string>{"PBES2 PBKDF2-HMAC-SM3 SM4-CBC", "PBE-SHA1-3DES"}));
  EXPECT_EQ(file->certificates.size(), 1u);
  EXPECT_EQ(file->skipped.otherCertificates, 1u);
  EXPECT_EQ(file->skipped.crls, 1u);
  EXPECT_EQ(file->skipped.secrets, 1u);
  EXPECT_EQ(file->skipped.unknown, 1u);
  ASSERT_EQ(file->contents.size(), 2u);
  EXPECT_EQ(file->contents[0].bags, 7u);  // the safeContentsBag and the one inside it
  EXPECT_EQ(file->contents[1].bags, 1u);
}

// An empty password and an absent one: the MAC tells which the writer used.
TEST(ReadPkcs12, EmptyAndAbsentPasswords) {
  using F = Pkcs12PasswordForm;
  // The MAC and the encrypted part get the same form. If they differed, the form the MAC settled
  // on would fail to decrypt content 2.
  const auto macUnder = [](std::optional<std::string> password) {
    return with([&](PfxParts& p) {
      p.macPassword = password;
      p.sealed.password = password;
    });
  };
  const Bytes absent = macUnder(std::nullopt);
  const Bytes empty = macUnder("");
  const struct {
    const char* name;
    const Bytes& input;
    std::optional<std::string> password;
    // The form found must be the writer's, not the caller's: "" opens a file made without a
    // password and reports F::absent. A non-empty text allows no second try.
    std::optional<F> form;  // nullopt: a wrong password
  } cases[] = {
      {"absent, opened without a password", absent, std::nullopt, F::absent},
      {"absent, opened with the empty one", absent, "", F::absent},
      {"absent, opened with a text", absent, "x", std::nullopt},
      {"empty, opened without a password", empty, std::nullopt, F::empty},
      {"empty, opened with the empty one", empty, "", F::empty},
  };
  for (const auto& c : cases) {
    auto file = readPkcs12(c.input, c.password);
    if (!c.form) {
      ASSERT_FALSE(file.has_value()) << c.name;
      EXPECT_EQ(file.error().kind, ErrorKind::wrongPassword) << c.name;
      continue;
    }
    ASSERT_TRUE(file.has_value()) << c.name << ": " << file.error().message;
    EXPECT_EQ(file->password, *c.form) << c.name;
  }

  // Without a MAC, the form that decrypts is taken, whichever was given.
  const auto sealedUnder = [](std::optional<std::string> password) {
    // With the MAC gone, the encrypted certificate in content 2 is the only thing that shows which
    // form was used.
    return with([&](PfxParts& p) {
      p.mac = false;
      p.sealed.password = password;
    });
  };
  const Bytes sealedAbsent = sealedUnder(std::nullopt);
  const Bytes sealedEmpty = sealedUnder("");
  const struct {
    const char* name;
    const Bytes& input;
    std::optional<std::string> password;
    F form;
  } unmacked[] = {
      {"sealed absent, opened without a password", sealedAbsent, std::nullopt, F::absent},
      {"sealed absent, opened with the empty one", sealedAbsent, "", F::absent},
      {"sealed empty, opened without a password", sealedEmpty, std::nullopt, F::empty},
      {"sealed empty, opened with the empty one", sealedEmpty, "", F::empty},
  };
  for (const auto& c : unmacked) {
    auto file = readPkcs12(c.input, c.password);
    ASSERT_TRUE(file.has_value()) << c.name << ": " << file.error().message;
    EXPECT_EQ(file->password, c.form) << c.name;
    // The second certificate comes from the encrypted part, so a count of 2 proves that it was
    // really decrypted.
    EXPECT_EQ(file->certificates.size(), 2u) << c.name;
  }
}

TEST(ReadPkcs12, Pbmac1) {
  // The MAC key is derived as long as keyLength says (32 bytes when it is
  // absent or out of reason), with the count given (1 for one below).
  const auto pbmac1 = [](const Bytes& content, const std::optional<Bytes>& keyLength, std::string_view prf,
                         std::string_view mac, std::string_view kdf, int64_t iterations) {
    const HashAlgorithm prfHash = prf == oids::kHmacSha512 ? HashAlgorithm::sha512 : HashAlgorithm::sha256;
    const HashAlgorithm macHash = mac == oids::kHmacSm3 ? HashAlgorithm::sm3 : HashAlgorithm::sha256;
    size_t length = 32;
    if (keyLength && keyLength->size() == 3 && (*keyLength)[2] >= 1) length = (*keyLength)[2];
    const SecureBytes key =
        pbkdf2(prfHash, text(kPassword), kSalt, static_cast<uint64_t>(std::max<int64_t>(iterations, 1)), length).value();
    const SecureBytes digest = hmac(macHash, key, content).value();
    Bytes params = cat({octets(kSalt), integer(iterations)});
    if (keyLength) params = cat({params, *keyLength});
    params = cat({params, seq({oid(prf), null()})});
    const Bytes algorithm =
        seq({oid(oids::kPbmac1), seq({seq({oid(kdf), tlv(der::kSequence, params)}), seq({oid(mac), null()})})});
    return seq({seq({algorithm, octets(view(digest))}), octets(text("NOT USED")), integer(1)});
  };
  const auto file = [&](const std::optional<Bytes>& keyLength, std::string_view prf, std::string_view mac,
                        std::string_view kdf = oids::kPbkdf2, int64_t iterations = 3) {
    PfxParts p;
    p.sealed.plain = safeContents({});
    const Bytes safe = tlv(der::kSequence, cat({dataContent(safeContents(p.plainBags)), sealedContent({}, p.sealed)}));
    p.authSafe = safe;
    p.macData = pbmac1(safe, keyLength, prf, mac, kdf, iterations);
    return buildPfx(p);
  };
  auto read = readPkcs12(file(integer(32), oids::kHmacSha512, oids::kHmacSm3), kPw);
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(macName(*read->mac), "PBMAC1 PBKDF2-HMAC-SHA512 HMAC-SM3");
  EXPECT_EQ(read->mac->iterations, 3u);
  runRows({
      {"PBMAC1 with HMAC-SHA256 throughout", file(integer(32), oids::kHmacSha256, oids::kHmacSha256), ""},
      {"PBMAC1 with a wrong password", file(integer(32), oids::kHmacSha256, oids::kHmacSha256),
       std::string(kWrongPassword), ErrorKind::wrongPassword, "tavrik"},
      {"PBMAC1 without keyLength", file(std::nullopt, oids::kHmacSha256, oids::kHmacSha256),
       "pkcs12: invalid PBMAC1 key length"},
      {"PBMAC1 keyLength 0", file(integer(0), oids::kHmacSha256, oids::kHmacSha256),
       "pkcs12: invalid PBMAC1 key length"},
      // RFC 9579: keyLength present and at least 20 octets.
      {"PBMAC1 keyLength 1", file(integer(1), oids::kHmacSha256, oids::kHmacSha256),
       "pkcs12: invalid PBMAC1 key length"},
      {"PBMAC1 keyLength 19", file(integer(19), oids::kHmacSha256, oids::kHmacSha256),
       "pkcs12: invalid PBMAC1 key length"},
      {"PBMAC1 keyLength 20", file(integer(20), oids::kHmacSha256, oids::kHmacSha256), ""},
      {"PBMAC1 keyLength 64", file(integer(64), oids::kHmacSha512, oids::kHmacSha256), ""},
      {"PBMAC1 iterations 0", file(integer(32), oids::kHmacSha256, oids::kHmacSha256, oids::kPbkdf2, 0),
       "pkcs12: mac: pbes: 迭代次数必须为正数 (0)"},
      {"PBMAC1 iterations 1", file(integer(32), oids::kHmacSha256, oids::kHmacSha256, oids::kPbkdf2, 1), ""},
      {"PBMAC1 keyLength 2^40", file(integer(int64_t{1} << 40), oids::kHmacSha256, oids::kHmacSha256),
       "pkcs12: invalid PBMAC1 key length"},
      {"PBMAC1 with scrypt", file(integer(32), oids::kHmacSha256, oids::kHmacSha256, oids::kScrypt),
       "pkcs12: unsupported PBMAC1 key derivation (OID: 1.3.6.1.4.1.11591.4.11)", ErrorKind::unsupported},
      {"PBMAC1 with an unknown MAC", file(integer(32), oids::kHmacSha256, "1.2.3"),
       "pkcs12: unsupported PBMAC1 mac (OID: 1.2.3)", ErrorKind::unsupported},
      {"PBMAC1 with an unknown PRF", file(integer(32), "1.2.3", oids::kHmacSha256),
       "pkcs12: mac: pbes/pbkdf2: unsupported hash function", ErrorKind::unsupported},
  });
}

// The file's derivations together: each within its own limits, their sum
// not, refused before the first runs (the MAC would say the password is
// wrong).
TEST(ReadPkcs12, TheDerivationsOfAFileShareOneBudget) {
  // PBKDF2-HMAC-SHA-512 at the iteration limit: about 5.5·10^9 units each.
  const auto heavyBag = [] {
    // At the iteration limit but not above it, so a single such bag passes the check for one
    // derivation. IV and ciphertext are filler: the file must be refused before anything is
    // decrypted.
    const Bytes algorithm =
        seq({oid(oids::kPbes2), seq({seq({oid(oids::kPbkdf2), seq({octets(kSalt), integer(kMaxIterations),
                                                                   seq({oid(oids::kHmacSha512), null()})})}),
                                     seq({oid(oids::kAes256Cbc), octets(Bytes(16, 1))})})});
    return safeBag(oids::kPkcs8ShroudedKeyBag, seq({algorithm, octets(Bytes(48, 2))}));
  };
  // Three times 5.5·10^9 is about 16.5·10^9 units, above the budget of 12·10^9; two bags, at about
  // 11·10^9, would still fit.
  const Bytes three = with([&](PfxParts& p) { p.plainBags = {heavyBag(), heavyBag(), heavyBag()}; });
  // The excessive count is itself encrypted, so it cannot be seen until content 2 has been opened.
  // The default password is right here, which lets the reader get that far and then stop at the
  // inner bag.
  const Bytes inSealed = with([&](PfxParts& p) {
    const Bytes algorithm = seq({oid(oids::kPbeSha1DesEde3), seq({octets(kSalt), integer(int64_t{1} << 40)})});
    p.sealedBags = {safeBag(oids::kPkcs8ShroudedKeyBag, seq({algorithm, octets(Bytes(16))}))};
  });
  runRows({
      {"three keys", three, "pkcs12: pbes: key derivation work above the limit of 12000000000 units",
       ErrorKind::limitExceeded, "wrong"},
      {"a key inside an encrypted part, met after decrypting it", inSealed,
       "pkcs12: content 2, bag 1: pbes: iteration count above the limit of 10000000", ErrorKind::limitExceeded},
      {"the MAC", with([](PfxParts& p) {
         // One iteration above the limit. The 32 zero bytes have the length of a SHA-256 digest,
         // so the length check cannot be what refuses the file.
         p.macData = seq(
             {seq({seq({oid(oids::kSha256), null()}), octets(Bytes(32))}), octets(kSalt), integer(kMaxIterations + 1)});
       }),
       "pkcs12: mac: pbes: iteration count above the limit of 10000000", ErrorKind::limitExceeded},
      {"an encrypted part", with([](PfxParts& p) { p.sealed.algorithm = pbe3desAlgorithm(kMaxIterations + 1); }),
       "pkcs12: content 2: pbes: iteration count above the limit of 10000000", ErrorKind::limitExceeded},
  });
}

// The limits hold for the whole file, not for each content, and the default encrypted part counts
// towards them. 1000 certificates in content 1 and the one in content 2 make 1001; 999 further
// contents after the usual two make 1001 as well.
TEST(ReadPkcs12, CountsAreLimited) {
  const Bytes secret = safeBag(oids::kSecretBag, seq({oid("1.2.3"), ctx(0, {null()})}));
  const Bytes cert = safeBag(oids::kCertBag, certValue(knownCertificate()));
  runRows({
      {"10000 bags", with([&](PfxParts& p) { p.plainBags = std::vector<Bytes>(kMaxPkcs12Bags - 2, secret); }), ""},
      {"10001 bags", with([&](PfxParts& p) { p.plainBags = std::vector<Bytes>(kMaxPkcs12Bags, secret); }),
       "pkcs12: more than 10000 bags", ErrorKind::limitExceeded},
      {"1001 certificates", with([&](PfxParts& p) { p.plainBags = std::vector<Bytes>(kMaxPkcs12Certificates, cert); }),
       "pkcs12: more than 1000 certificates", ErrorKind::limitExceeded},
      {"1001 contents",
       with([&](PfxParts& p) { p.moreContents = std::vector<Bytes>(kMaxPkcs12Contents - 1, dataContent(seq({}))); }),
       "pkcs12: more than 1000 contents", ErrorKind::limitExceeded},
  });
}

TEST(ReadPkcs12, OneFieldBrokenPerRow) {
  using K = ErrorKind;
  const Bytes goodBag = safeBag(oids::kSecretBag, seq({oid("1.2.3"), ctx(0, {null()})}));
  const auto bagsOf = [](std::vector<Bytes> bags) { return [bags](PfxParts& p) { p.plainBags = bags; }; };
  const auto oneBag = [&](Bytes bag) { return with(bagsOf({goodBag, std::move(bag)})); };
  runRows({
      // the PFX
      {"not a sequence", octets(Bytes(4)), "pkcs12: malformed PFX"},
      {"empty input", {}, "pkcs12: malformed PFX: asn1: syntax error: data truncated"},
      {"trailing bytes", cat({buildPfx({}), unhex("00")}), "pkcs12: malformed PFX: asn1: syntax error: trailing data"},
      {"version 2", with([](PfxParts& p) { p.version = integer(2); }), "pkcs12: invalid version 2"},
      {"version not an INTEGER", with([](PfxParts& p) { p.version = null(); }), "pkcs12: malformed version"},
      {"signedData authSafe", with([](PfxParts& p) { p.authSafeType = oids::kPkcs7SignedData; }),
       "pkcs12: public-key integrity mode (signedData) is not supported", K::unsupported},
      {"authSafe of another type", with([](PfxParts& p) { p.authSafeType = "1.2.3"; }),
       "pkcs12: authSafe of unsupported content type (OID: 1.2.3)", K::unsupported},
      {"authSafe content not an OCTET STRING", with([](PfxParts& p) { p.authSafeValue = ctx(0, {seq({})}); }),
       "pkcs12: malformed authSafe"},
      {"authSafe content missing", with([](PfxParts& p) { p.authSafeValue = Bytes(); }), "pkcs12: malformed authSafe"},
      {"an element after the MAC", with([](PfxParts& p) { p.trailing = null(); }), "pkcs12: malformed PFX"},
      // the MAC
      {"macData without salt", with([](PfxParts& p) {
         p.macData = seq({seq({seq({oid(oids::kSha256), null()}), octets(Bytes(32))})});
       }),
       "pkcs12: malformed mac data"},
      {"mac algorithm MD5", with([](PfxParts& p) { p.macOid = "1.2.840.113549.2.5"; }),
       "pkcs12: unsupported mac algorithm (OID: 1.2.840.113549.2.5)", K::unsupported},
      {"mac shorter than the hash", with([](PfxParts& p) { p.macOid = oids::kSha512; }), "pkcs12: invalid mac length"},
      {"mac of another hash", with([](PfxParts& p) { p.macOid = oids::kSm3; }), std::string(kWrongPassword),
       K::wrongPassword},
      {"mac iterations absent: 1", with([](PfxParts& p) {
         p.macIterations = 1;
         p.macIterationsField = false;
       }),
       ""},
      {"mac iterations 1", with([](PfxParts& p) { p.macIterations = 1; }), ""},
      {"mac iterations 0", with([](PfxParts& p) { p.macIterations = 0; }), "pkcs12: mac: pbes: 迭代次数必须为正数 (0)"},
      {"mac iterations -1", with([](PfxParts& p) { p.macIterations = -1; }),
       "pkcs12: mac: pbes: 迭代次数必须为正数 (-1)"},
      {"MAC over other data", with([](PfxParts& p) { p.macData = macDataOver(seq({}), p); }),
       std::string(kWrongPassword), K::wrongPassword},
      // the authenticated safe and its contents
      {"authenticated safe not a SEQUENCE", with([](PfxParts& p) { p.authSafe = set({}); }),
       "pkcs12: malformed authenticated safe"},
      {"authenticated safe BER broken", with([](PfxParts& p) { p.authSafe = unhex("3080"); }),
       "pkcs12: malformed authenticated safe: asn1: syntax error: sequence truncated"},
      {"no contents", with([](PfxParts& p) { p.authSafe = seq({}); }), ""},
      {"content info without content", with([](PfxParts& p) { p.plainContent = seq({oid(oids::kPkcs7Data)}); }),
       "pkcs12: content 1: malformed content info"},
      {"content info without a type", with([](PfxParts& p) { p.plainContent = seq({ctx(0, {octets({})})}); }),
       "pkcs12: content 1: malformed content info"},
      {"envelopedData", with([](PfxParts& p) {
         p.plainContent = seq({oid(oids::kPkcs7EnvelopedData), ctx(0, {seq({})})});
       }),
       "pkcs12: content 1: envelopedData (public-key privacy mode) is not supported", K::unsupported},
      {"another content type", with([](PfxParts& p) {
         p.plainContent = seq({oid("1.2.3"), ctx(0, {seq({})})});
       }),
       "pkcs12: content 1: unsupported content type (OID: 1.2.3)", K::unsupported},
      {"safe contents not a SEQUENCE", with([](PfxParts& p) { p.plainContent = dataContent(set({})); }),
       "pkcs12: content 1: malformed safe contents"},
      {"safe contents element not a SEQUENCE", with([](PfxParts& p) { p.plainContent = dataContent(seq({null()})); }),
       "pkcs12: content 1, bag 1: malformed safe bag"},
      // encryptedData
      {"encryptedData version missing", with([](PfxParts& p) { p.sealed.version = Bytes(); }),
       "pkcs12: content 2: malformed encrypted data"},
      {"encrypted content of another type", with([](PfxParts& p) { p.sealed.type = "1.2.3"; }),
       "pkcs12: content 2: malformed encrypted data"},
      {"encrypted content absent", with([](PfxParts& p) { p.sealed.content = Bytes(); }),
       "pkcs12: content 2: malformed encrypted data"},
      {"encrypted content as an OCTET STRING", with([](PfxParts& p) { p.sealed.content = octets(Bytes(16)); }),
       "pkcs12: content 2: malformed encrypted data"},
      {"encrypted content in segments", with([](PfxParts& p) {
         const Bytes c = pbe3des(safeContents(p.sealedBags), kPw);
         p.sealed.content = ctx(0, {octets(Bytes(c.begin(), c.begin() + 5)), octets(Bytes(c.begin() + 5, c.end()))});
       }),
       ""},
      {"unknown encryption scheme", with([](PfxParts& p) { p.sealed.algorithm = seq({oid("1.2.3.4")}); }),
       "pkcs12: content 2: unsupported encryption scheme (OID: 1.2.3.4)", K::unsupported},
      {"PBE iterations 0", with([](PfxParts& p) { p.sealed.algorithm = pbe3desAlgorithm(0); }),
       "pkcs12: content 2: pbes: 迭代次数必须为正数 (0)"},
      {"PBE parameters without iterations", with([](PfxParts& p) {
         p.sealed.algorithm = seq({oid(oids::kPbeSha1DesEde3), seq({octets(kSalt)})});
       }),
       "pkcs12: content 2: invalid PBE parameters"},
      {"PBES2 parameters empty", with([](PfxParts& p) {
         p.sealed.algorithm = seq({oid(oids::kPbes2), seq({})});
       }),
       "pkcs12: content 2: invalid PBES2 parameters"},
      {"encrypted under another password", with([](PfxParts& p) { p.sealed.password = "other"; }),
       "pkcs12: content 2: " + std::string(kDecryptionError), K::decryptionFailed},
      {"decrypted safe contents not a SEQUENCE", with([](PfxParts& p) { p.sealed.plain = set({}); }),
       "pkcs12: content 2: malformed safe contents"},
      {"decrypted safe contents not BER", with([](PfxParts& p) { p.sealed.plain = unhex("30"); }),
       "pkcs12: content 2: malformed safe contents: asn1: syntax error: sequence truncated"},
      // bags
      {"bag without a value", oneBag(seq({oid(oids::kKeyBag)})), "pkcs12: content 1, bag 2: malformed safe bag"},
      {"bag value of two elements", oneBag(seq({oid(oids::kKeyBag), ctx(0, {null(), null()})})),
       "pkcs12: content 1, bag 2: malformed safe bag"},
      {"bag attributes not a SET", oneBag(cat({seq({oid(oids::kSecretBag), ctx(0, {null()}), seq({})})})),
       "pkcs12: content 1, bag 2: malformed safe bag"},
      {"attribute without values", oneBag(safeBag(oids::kSecretBag, null(), set({seq({oid(oids::kLocalKeyId)})}))),
       "pkcs12: content 1, bag 2: malformed bag attributes"},
      {"friendly name as UTF8String",
       oneBag(
           safeBag(oids::kSecretBag, null(), set({attribute(oids::kFriendlyName, tlv(der::kUtf8String, text("a")))}))),
       "pkcs12: content 1, bag 2: malformed friendly name"},
      {"friendly name of an odd length",
       oneBag(
           safeBag(oids::kSecretBag, null(), set({attribute(oids::kFriendlyName, tlv(der::kBmpString, {0, 'a', 0}))}))),
       "pkcs12: content 1, bag 2: malformed friendly name"},
      {"friendly name without a value",
       oneBag(safeBag(oids::kSecretBag, null(), set({seq({oid(oids::kFriendlyName), set({})})}))),
       "pkcs12: content 1, bag 2: malformed friendly name"},
      {"local key id as an INTEGER",
       oneBag(safeBag(oids::kSecretBag, null(), set({attribute(oids::kLocalKeyId, integer(1))}))),
       "pkcs12: content 1, bag 2: malformed local key id"},
      {"key bag holding garbage", oneBag(safeBag(oids::kKeyBag, seq({integer(0)}))),
       "pkcs12: content 1, bag 2: asn1: syntax error: sequence truncated"},
      {"key bag of an unknown algorithm",
       oneBag(safeBag(oids::kKeyBag, seq({integer(0), seq({oid("1.2.3")}), octets({})}))),
       "pkcs12: content 1, bag 2: x509: PKCS#8 wrapping contained private key with unknown algorithm: 1.2.3",
       K::unsupported},
      {"shrouded key bag without its data", oneBag(safeBag(oids::kPkcs8ShroudedKeyBag, seq({pbe3desAlgorithm()}))),
       "pkcs12: content 1, bag 2: malformed shrouded key bag"},
      {"shrouded key bag of an unknown scheme",
       oneBag(safeBag(oids::kPkcs8ShroudedKeyBag, seq({seq({oid("1.2.3")}), octets(Bytes(8))}))),
       "pkcs12: content 1, bag 2: unsupported encryption scheme (OID: 1.2.3)", K::unsupported},
      {"shrouded key with PBKDF2 count 0", oneBag(safeBag(oids::kPkcs8ShroudedKeyBag, shrouded(knownKey(), kPw, 0))),
       "pkcs12: content 1, bag 2: pbes: 迭代次数必须为正数 (0)"},
      {"shrouded key with PBKDF2 count -5", oneBag(safeBag(oids::kPkcs8ShroudedKeyBag, shrouded(knownKey(), kPw, -5))),
       "pkcs12: content 1, bag 2: pbes: 迭代次数必须为正数 (-5)"},
      {"shrouded key with PBKDF2 count 1", oneBag(safeBag(oids::kPkcs8ShroudedKeyBag, shrouded(knownKey(), kPw, 1))),
       ""},
      {"shrouded key under another password",
       oneBag(safeBag(oids::kPkcs8ShroudedKeyBag, shrouded(knownKey(), "other"))),
       "pkcs12: content 1, bag 2: " + std::string(kDecryptionError), K::decryptionFailed},
      {"cert bag without [0]", oneBag(safeBag(oids::kCertBag, seq({oid(oids::kX509CertificateType)}))),
       "pkcs12: content 1, bag 2: malformed cert bag"},
      {"X.509 cert bag holding an INTEGER",
       oneBag(safeBag(oids::kCertBag, seq({oid(oids::kX509CertificateType), ctx(0, {integer(1)})}))),
       "pkcs12: content 1, bag 2: malformed cert bag"},
      {"X.509 cert bag holding garbage", oneBag(safeBag(oids::kCertBag, certValue(text("not a certificate")))),
       "pkcs12: content 1, bag 2: x509: malformed certificate", K::malformedCertificate},
      {"nested safe contents not a SEQUENCE", oneBag(safeBag(oids::kSafeContentsBag, set({}))),
       "pkcs12: content 1: malformed safe contents"},
  });
}

// The forms a read tries, which the commands name to the user.
TEST(Pkcs12PasswordForms, InTheOrderTried) {
  using F = Pkcs12PasswordForm;
  EXPECT_EQ(pkcs12PasswordForms(std::string("x")), std::vector<F>{F::text});
  EXPECT_EQ(pkcs12PasswordForms(std::string("")), (std::vector<F>{F::empty, F::absent}));
  EXPECT_EQ(pkcs12PasswordForms(std::nullopt), (std::vector<F>{F::absent, F::empty}));
}

// Without a password (or with the empty one) the MAC is tried in two forms:
// both are counted before the first runs, so a file whose derivations fit
// one try of the MAC but not two is refused at once, and says why; with a
// text there is one try, and the same file goes on to its MAC.
TEST(ReadPkcs12, EveryPasswordTryIsCountedBeforeTheFirstRuns) {
  // Keys whose derivations take nearly all the budget (never run here).
  const auto heavyBag = [](int64_t iterations) {
    const Bytes algorithm =
        seq({oid(oids::kPbes2), seq({seq({oid(oids::kPbkdf2), seq({octets(kSalt), integer(iterations),
                                                                   seq({oid(oids::kHmacSha512), null()})})}),
                                     seq({oid(oids::kAes256Cbc), octets(Bytes(16, 1))})})});
    return safeBag(oids::kPkcs8ShroudedKeyBag, seq({algorithm, octets(Bytes(48, 2))}));
  };
  const uint64_t bags = 2 * pbkdf2Work(HashAlgorithm::sha512, kMaxIterations, kSalt.size(), 32) +
                        pbkdf2Work(HashAlgorithm::sha512, 1'600'000, kSalt.size(), 32) +
                        pkcs12KdfWork(HashAlgorithm::sha1, 1, 2 * kPassword.size() + 2, kSalt.size(), 24) +
                        pkcs12KdfWork(HashAlgorithm::sha1, 1, 2 * kPassword.size() + 2, kSalt.size(), 8);
  ASSERT_LT(bags, kMaxDerivationWork);
  // A MAC of about three quarters of what is left: one try fits, two do not.
  const uint64_t room = kMaxDerivationWork - bags;
  const int64_t iterations = static_cast<int64_t>(room * 3 / 4 / 100);
  const uint64_t mac = pkcs12KdfWork(HashAlgorithm::sha256, static_cast<uint64_t>(iterations), 2 * kPassword.size() + 2,
                                     kSalt.size(), 32);
  ASSERT_LE(mac, room);
  ASSERT_GT(2 * mac, room);
  const Bytes file = with([&](PfxParts& p) {
    p.plainBags = {heavyBag(kMaxIterations), heavyBag(kMaxIterations), heavyBag(1'600'000)};
    p.macIterations = iterations;
  });
  const std::string twoForms =
      "pkcs12: pbes: key derivation work above the limit of 12000000000 units (无密码与空密码两种形式各计一次)";
  runRows({
      {"no password: the absent and the empty form", file, twoForms, ErrorKind::limitExceeded, std::nullopt},
      {"the empty password: both forms too", file, twoForms, ErrorKind::limitExceeded, ""},
      {"a text: one try, the MAC runs", file, std::string(kWrongPassword), ErrorKind::wrongPassword, "wrong"},
  });
}

// A local key id ties a key to a certificate only when their public keys do
// not differ; a certificate with the key's own public key is found by it.
TEST(ReadPkcs12, ALocalKeyIdTiesOnlyKeysThatDoNotDiffer) {
  const auto der = [](const std::string& path) {
    const Bytes file = readFile(std::string(TAVRIK_FIXTURES) + path);
    const SecureBytes decoded = decodeFile(SecureBytes(file.begin(), file.end()), false).der;
    return Bytes(decoded.begin(), decoded.end());
  };
  const Bytes id = unhex("0a0b");
  const Bytes otherSm2 = readFile(std::string(TAVRIK_FIXTURES) + "/certs/sm2.der");  // another key than knownKey's
  const auto keyBag = [&](const Bytes& key) { return safeBag(oids::kKeyBag, key, set({localKeyId(id)})); };
  const auto certBag = [&](const Bytes& cert, bool tied) {
    return tied ? safeBag(oids::kCertBag, certValue(cert), set({localKeyId(id)})) : safeBag(oids::kCertBag, certValue(cert));
  };
  using Match = Pkcs12KeyMatch;
  using KM = KeyCertificateMatch;
  const struct {
    const char* name;
    std::vector<Bytes> bags;
    std::optional<size_t> certificate;
    Match match;
    KM keys;
  } cases[] = {
      {"the id on another SM2 key's certificate", {keyBag(knownKey()), certBag(otherSm2, true)}, std::nullopt,
       Match::none, KM::cannotTell},
      {"... and the key's own certificate after it, without the id",
       {keyBag(knownKey()), certBag(otherSm2, true), certBag(knownCertificate(), false)}, 1, Match::publicKey,
       KM::matches},
      {"the id on the key's own certificate, a copy of it first without",
       {keyBag(knownKey()), certBag(knownCertificate(), false), certBag(knownCertificate(), true)}, 1,
       Match::localKeyId, KM::matches},
      {"an Ed25519 key with the id of an SM2 certificate",
       {keyBag(der("/keys/ed25519-plain.pem")), certBag(otherSm2, true)}, std::nullopt, Match::none, KM::cannotTell},
      {"an RSA-1024 key with the id of an RSA-2048 certificate",
       {keyBag(der("/keys/rsa-plain.pem")), certBag(readFile(std::string(TAVRIK_FIXTURES) + "/certs/rsa.der"), true)},
       std::nullopt, Match::none, KM::cannotTell},
      {"an SM9 key: its id alone ties it", {keyBag(der("/keys/sm9-sign-user.der")), certBag(otherSm2, true)}, 0,
       Match::localKeyId, KM::cannotTell},
  };
  for (const auto& c : cases) {
    auto file = readPkcs12(with([&](PfxParts& p) {
                             p.plainBags = c.bags;
                             p.sealedBags = {};
                           }),
                           kPw);
    ASSERT_TRUE(file.has_value()) << c.name << ": " << file.error().message;
    ASSERT_EQ(file->keys.size(), 1u) << c.name;
    EXPECT_EQ(file->keys[0].certificate, c.certificate) << c.name;
    EXPECT_EQ(file->keys[0].match, c.match) << c.name;
    EXPECT_EQ(file->keys[0].certificateMatch, c.keys) << c.name;
  }
}

// The bytes of the file in memory count with scrypt's memory: the input,
// the copies the caller holds, and the DER of BER layers (DER ones are read
// in place). A wrong password stops at the MAC, after the check.
TEST(ReadPkcs12, TheFileHeldCountsWithScryptsMemory) {
  const Bytes algorithm = seq({oid(oids::kPbes2), seq({seq({oid(oids::kScrypt), seq({octets(kSalt), integer(1 << 20),
                                                                                      integer(8), integer(1)})}),
                                                       seq({oid(oids::kAes256Cbc), octets(Bytes(16, 1))})})});
  const Bytes bag = safeBag(oids::kPkcs8ShroudedKeyBag, seq({algorithm, octets(Bytes(48, 2))}));
  PfxParts parts;
  parts.plainBags = {bag};
  const Bytes der = buildPfx(parts);
  // The same file with its authenticated safe in two segments, as BER writes it.
  const Bytes safe = tlv(der::kSequence, cat({dataContent(safeContents(parts.plainBags)),
                                              sealedContent(parts.sealedBags, parts.sealed)}));
  const Bytes half(safe.begin(), safe.begin() + static_cast<std::ptrdiff_t>(safe.size() / 2));
  const Bytes rest(safe.begin() + static_cast<std::ptrdiff_t>(safe.size() / 2), safe.end());
  parts.authSafeValue = ctx(0, {tlv(0x24, cat({octets(half), octets(rest)}))});
  const Bytes ber = buildPfx(parts);

  const uint64_t room = kMaxDerivationMemory - scryptMemory(1 << 20, 8, 1) - der.size();
  const auto over = [](uint64_t held) {
    return "pkcs12: content 1, bag 1: pbes: scrypt 内存 128*r*(N+p+2) 加上内存中的输入 " + std::to_string(held) +
           " 字节，超过上限 " + std::to_string(kMaxDerivationMemory) + " 字节";
  };
  const struct {
    const char* name;
    const Bytes& input;
    uint64_t elsewhere;
    std::string message;
    ErrorKind kind;
  } cases[] = {
      {"DER, with copies up to the bound", der, room, std::string(kWrongPassword), ErrorKind::wrongPassword},
      {"DER, one byte more", der, room + 1, over(der.size() + room + 1), ErrorKind::limitExceeded},
      {"BER: its DER counts too", ber, room, "", ErrorKind::limitExceeded},
  };
  for (const auto& c : cases) {
    auto file = readPkcs12(c.input, std::string("wrong"), c.elsewhere);
    ASSERT_FALSE(file.has_value()) << c.name;
    EXPECT_EQ(file.error().kind, c.kind) << c.name << ": " << file.error().message;
    if (!c.message.empty()) {
      EXPECT_EQ(file.error().message, c.message) << c.name;
    }
  }
}

TEST(HasPfxShape, TheFirstFieldsInBerOrDer) {
  const Bytes pfx = buildPfx({});
  const Bytes data = oid(oids::kPkcs7Data);
  const struct {
    const char* name;
    Bytes input;
    bool pfx;
  } cases[] = {
      {"a PFX in DER", pfx, true},
      {"a PFX as Java writes it", fixture("ber-chain.p12"), true},
      {"indefinite lengths, the rest not read", cat({unhex("3080 020103 3080"), data, unhex("ffff")}), true},
      {"a version in a long length form", cat({unhex("3080 02810103 3080"), data}), true},
      {"version 2", cat({unhex("3080 020102 3080"), data}), false},
      {"version 3 in two octets", cat({unhex("3080 02020003 3080"), data}), false},
      {"another content type", cat({unhex("3080 020103 3080"), oid(oids::kPkcs7SignedData)}), false},
      {"an OID of the wrong tag", cat({unhex("3080 020103 3080 04"), Bytes(data.begin() + 1, data.end())}), false},
      {"cut inside the OID", Bytes(pfx.begin(), pfx.begin() + 10), false},
      {"a PrivateKeyInfo", knownKey(), false},
      {"empty", {}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(hasPfxShape(c.input), c.pfx) << c.name;
}

}  // namespace
