// The SEC 1 key-file reader: files written by `openssl ec` and `openssl
// ecparam` (scripts/make-sec1-fixtures) against the values OpenSSL reads from
// them, and one valid ECPrivateKey built here with one field broken per row.
#include "keys/sec1_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "der/oids.h"
#include "der/pem.h"
#include "der_build.h"
#include "test_util.h"

namespace {

using namespace build;
using Bytes = std::vector<uint8_t>;

// One password opens each encrypted fixture that is expected to open, so the tests need no table
// of passwords.
constexpr std::string_view kPassword = "739058";

// The scalar of the tests' known SM2 key, its public point, and the curve order.
const std::string kD = "7f8c2dbf3ffb3c9941a229206b032f8e3d24515532a3718cc60b25a59b5d7cb8";
// Used as a scalar that must be refused: n is zero modulo the order, so it gives no public point.
const std::string kN = "fffffffeffffffffffffffffffffffff7203df6b21c6052b53bbf40939d54123";

// Binary mode keeps DER bytes and line ends as they are on platforms that translate text. A file
// that cannot be opened records a failure but does not stop the test; the caller then gets empty
// bytes.
Bytes readFixture(const std::string& name) {
  std::ifstream in(std::string(TAVRIK_FIXTURES) + "/sec1/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// expected.txt: file, D, 04 || X || Y as OpenSSL reads them.
struct Expected {
  // Lower-case hex padded to 32 bytes, 64 digits, so that a scalar with leading zero bytes still
  // compares equal as text.
  std::string d;
  std::string point;
};
std::map<std::string, Expected> expectedValues() {
  // The fixture is read twice, once for the pointer and once for the size. Both temporaries live
  // until the end of the whole declaration, by which time the string has made its own copy.
  std::istringstream in(std::string(reinterpret_cast<const char*>(readFixture("expected.txt").data()),
                                    readFixture("expected.txt").size()));
  std::map<std::string, Expected> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name;
    Expected e;
    // Columns are split at white space. A line with a column left out leaves that string empty,
    // which then fails the comparison in the test rather than being skipped.
    fields >> name >> e.d >> e.point;
    out[name] = e;
  }
  return out;
}

// The coordinate width comes from the curve, so X and Y keep their leading zeros and the text
// lines up with the third column of expected.txt.
std::string pointHex(const ECPublicKey& key) { return tohex(uncompressedPoint(key, coordinateBytes(key.curve))); }

// Looks for the header of the older PEM encryption, where the cipher and IV stand as text above
// the base64. The tests use it to pass a password only for files that need one.
bool isEncrypted(const Bytes& file) { return asText(file).find("Proc-Type") != std::string_view::npos; }

// ---- files written by openssl ----

TEST(ReadSec1Key, ReadsWhatOpenSslReads) {
  const auto expected = expectedValues();
  // A loop over an empty or shortened table would pass without checking much, so a minimum number
  // of entries is required first.
  ASSERT_GE(expected.size(), 15u);
  for (const auto& [name, values] : expected) {
    const Bytes file = readFixture(name);
    auto key = readSec1Key(file, isEncrypted(file) ? asBytes(kPassword) : Bytes{});
    ASSERT_TRUE(key.has_value()) << name << ": " << key.error().message;
    // The expected curve is taken from the file name: a "p256" prefix means P-256 and any other
    // name means SM2. A fixture on a third curve would need this line changed.
    EXPECT_EQ(key->key.publicKey().curve, name.starts_with("p256") ? Curve::P256 : Curve::SM2) << name;
    EXPECT_EQ(tohex(key->key.d().toPadded(32)), values.d) << name;
    EXPECT_EQ(pointHex(key->key.publicKey()), values.point) << name;
  }
}

TEST(ReadSec1Key, TellsHowTheFileHoldsTheKey) {
  const struct {
    const char* file;
    FileForm form;
    const char* label;
    // True when the key itself names no curve and a parameters block before it supplied one. The
    // test of PEM blocks below builds that case by hand.
    bool curveFromParameters;
    bool publicKeyStored;
    // Empty for a file that is not encrypted; otherwise the cipher's name in upper case, even when
    // the header spells it in lower case, as the header test below shows.
    const char* encryption;
  } rows[] = {
      {"sm2.pem", FileForm::pem, "SM2 PRIVATE KEY", false, true, ""},
      {"sm2.der", FileForm::der, "", false, true, ""},
      {"sm2-ec-label.pem", FileForm::pem, "EC PRIVATE KEY", false, true, ""},
      {"sm2-no-public.pem", FileForm::pem, "SM2 PRIVATE KEY", false, false, ""},
      {"sm2-compressed-public.pem", FileForm::pem, "SM2 PRIVATE KEY", false, true, ""},
      {"sm2-with-parameters.pem", FileForm::pem, "SM2 PRIVATE KEY", false, true, ""},
      {"p256-curve-from-parameters.pem", FileForm::pem, "EC PRIVATE KEY", true, true, ""},
      {"sm2-aes128.pem", FileForm::pem, "SM2 PRIVATE KEY", false, true, "AES-128-CBC"},
      {"sm2-aes192.pem", FileForm::pem, "SM2 PRIVATE KEY", false, true, "AES-192-CBC"},
      {"sm2-aes256.pem", FileForm::pem, "SM2 PRIVATE KEY", false, true, "AES-256-CBC"},
      {"sm2-des3.pem", FileForm::pem, "SM2 PRIVATE KEY", false, true, "DES-EDE3-CBC"},
      {"sm2-des.pem", FileForm::pem, "SM2 PRIVATE KEY", false, true, "DES-CBC"},
      {"sm2-sm4-cbc.pem", FileForm::pem, "SM2 PRIVATE KEY", false, true, "SM4-CBC"},
  };
  for (const auto& row : rows) {
    const Bytes file = readFixture(row.file);
    auto key = readSec1Key(file, isEncrypted(file) ? asBytes(kPassword) : Bytes{});
    ASSERT_TRUE(key.has_value()) << row.file << ": " << key.error().message;
    EXPECT_EQ(key->form, row.form) << row.file;
    EXPECT_EQ(key->label, row.label) << row.file;
    EXPECT_EQ(key->curveFromParameters, row.curveFromParameters) << row.file;
    EXPECT_EQ(key->publicKeyStored, row.publicKeyStored) << row.file;
    EXPECT_EQ(key->encryption, row.encryption) << row.file;
  }
}

struct Refusal {
  const char* name;
  Bytes file;
  // A view is enough here, since the rows pass literals or kPassword, which last for the whole
  // program.
  std::string_view password;
  std::string message;
  ErrorKind kind;
};

void expectRefusals(const std::vector<Refusal>& rows) {
  for (const auto& row : rows) {
    auto key = readSec1Key(row.file, asBytes(row.password));
    // A failed ASSERT returns from this helper only. The remaining rows are not run, but the
    // calling test carries on after the call.
    ASSERT_FALSE(key.has_value()) << row.name;
    EXPECT_EQ(key.error().message, row.message) << row.name;
    EXPECT_EQ(key.error().kind, row.kind) << row.name;
  }
}

// A missing password and a wrong one are told apart by kind: missingOption against
// decryptionFailed. The OFB row supplies the right password, so its refusal can only be about the
// mode.
TEST(ReadSec1Key, RefusesFilesItCannotRead) {
  const std::string kDecryptionError = "SEC 1: 解密失败，请检查密码后重试";
  expectRefusals({
      {"no password", readFixture("sm2-aes256.pem"), "",
       "SEC 1: 密钥已加密 (AES-256-CBC)，需要密码", ErrorKind::missingOption},
      {"wrong password", readFixture("sm2-aes256.pem"), "739059", kDecryptionError, ErrorKind::decryptionFailed},
      {"wrong password, 3DES", readFixture("sm2-des3.pem"), "x", kDecryptionError, ErrorKind::decryptionFailed},
      {"OFB mode", readFixture("sm2-aes-128-ofb.pem"), kPassword, "SEC 1: 不支持的 PEM 加密 AES-128-OFB",
       ErrorKind::unsupported},
      {"explicit parameters", readFixture("p256-explicit.pem"), "", "SEC 1: 不支持显式的曲线参数",
       ErrorKind::unsupported},
      {"P-256 key under the SM2 label", readFixture("p256-sm2-label.pem"), "", "x509: unsupported SM2 curve",
       ErrorKind::malformedKey},
      {"secp256k1", readFixture("secp256k1.pem"), "", "x509: unknown elliptic curve", ErrorKind::unsupported},
      {"no curve anywhere", readFixture("no-curve.der"), "", "x509: unknown elliptic curve", ErrorKind::unsupported},
      {"PKCS#8 PEM", readFixture("pkcs8.pem"), "",
       "SEC 1: PEM 块中没有 EC PRIVATE KEY 或 SM2 PRIVATE KEY 块", ErrorKind::notFound},
      {"parameters block naming another curve", readFixture("parameters-disagree.pem"), "",
       "SEC 1: 参数块指定的曲线与密钥的不同", ErrorKind::malformedKey},
      {"stored public key of another key", readFixture("public-key-mismatch.pem"), "",
       "SEC 1: 其中存放的公钥与私钥不匹配", ErrorKind::keyMismatch},
  });
}

// ---- one ECPrivateKey built here, one field broken per row ----

struct KeyParts {
  // Left at their defaults the parts make a valid SM2 key without a stored public key. A row names
  // only the fields it changes, and each field is a complete encoded element, so a row can also
  // swap in another type or leave it out with empty bytes.
  Bytes version = integer(1);
  Bytes scalar = octets(unhex(kD));
  // Without a value the whole [0] wrapper is left out, not written empty. The bytes are not
  // checked, so a row can put two elements inside.
  std::optional<Bytes> curve = oid(oids::kSm2);        // inside [0]
  std::optional<Bytes> publicKey = std::nullopt;       // inside [1]
  Bytes after = {};                                    // after the SEQUENCE
};

// The lengths are computed after the parts are chosen, so a changed field never breaks the
// SEQUENCE around it, and the reader's error is about that field. With version and scalar empty
// and no curve, the result is the empty SEQUENCE 30 00. The bytes of after are outside the counted
// length.
Bytes build(const KeyParts& p) {
  Bytes fields = cat({p.version, p.scalar});
  if (p.curve) fields = cat({fields, tlv(der::contextConstructed(0), *p.curve)});
  if (p.publicKey) fields = cat({fields, tlv(der::contextConstructed(1), *p.publicKey)});
  return cat({tlv(der::kSequence, fields), p.after});
}

TEST(ReadSec1Key, OneFieldBrokenPerRow) {
  const ECPublicKey point = multiplyBase(Curve::SM2, BigInt::fromUnsigned(unhex(kD)));
  const Bytes uncompressed = uncompressedPoint(point, 32);
  // The uncompressed point is 65 bytes: 04, then 32 of X and 32 of Y. The first 33 hold the
  // leading byte and X, and the next line replaces 04 with the sign of Y: 02 if Y is even, 03 if
  // odd.
  Bytes compressed(uncompressed.begin(), uncompressed.begin() + 33);
  compressed[0] = point.y.toPadded(32).back() & 1 ? 0x03 : 0x02;
  Bytes offCurve = uncompressed;
  // Changing the lowest bit of Y leaves X paired with a Y that does not satisfy the curve
  // equation, so the stored point must be refused as invalid.
  offCurve.back() ^= 1;
  // Unlike offCurve this still decodes to a real point, with Y replaced by p - Y. It therefore
  // gets past the validity check and must be refused as a mismatch with the private key, under
  // another message and kind.
  Bytes wrongParity = compressed;
  wrongParity[0] ^= 1;  // the other point with this X

  const std::string kParse = "x509: failed to parse EC private key: ";
  const struct {
    const char* name;
    // Two rows mark the bounds on the scalar field. Two extra zero bytes, 34 in all, are accepted,
    // while 101 zeros plus the 32 bytes of D make 133, one more than the 132 allowed, though the
    // number itself is unchanged.
    KeyParts parts;
    std::optional<std::string> message;  // nullopt: reads as the known key
    // Rows that leave this out expect malformedKey; an unsupported curve or a key mismatch has to
    // be written in the row.
    ErrorKind kind = ErrorKind::malformedKey;
  } rows[] = {
      {"valid", {}, std::nullopt},
      {"uncompressed public key", {.publicKey = bits(uncompressed)}, std::nullopt},
      {"compressed public key", {.publicKey = bits(compressed)}, std::nullopt},
      {"scalar with leading zeros", {.scalar = octets(unhex("0000" + kD))}, std::nullopt},

      {"empty SEQUENCE", {.version = {}, .scalar = {}, .curve = std::nullopt}, kParse + "asn1: syntax error: integer truncated"},
      {"version 2", {.version = integer(2)}, "x509: unknown EC private key version 2"},
      {"scalar not an OCTET STRING", {.scalar = integer(5)},
       kParse + "asn1: structure error: expected octet string, found integer"},
      {"D zero", {.scalar = octets(Bytes(32, 0))}, "x509: invalid elliptic curve private key value"},
      {"D equal to n", {.scalar = octets(unhex(kN))}, "x509: invalid elliptic curve private key value"},
      {"scalar field of 133 bytes", {.scalar = octets(cat({Bytes(101, 0), unhex(kD)}))},
       "SEC 1: 私钥超过 132 字节"},
      {"unknown curve", {.curve = oid("1.3.132.0.10")}, "x509: unknown elliptic curve", ErrorKind::unsupported},
      {"explicit parameters", {.curve = seq({integer(1)})}, "SEC 1: 不支持显式的曲线参数",
       ErrorKind::unsupported},
      {"two elements in [0]", {.curve = cat({oid(oids::kSm2), null()})},
       kParse + "asn1: syntax error: trailing data"},
      {"[1] not a BIT STRING", {.publicKey = octets(uncompressed)},
       kParse + "asn1: structure error: expected bit string, found octet string"},
      {"public key with unused bits", {.publicKey = bits(uncompressed, 1)}, "SEC 1: 其中存放的公钥无效"},
      {"public key off the curve", {.publicKey = bits(offCurve)}, "SEC 1: 其中存放的公钥无效"},
      {"public key of 64 bytes", {.publicKey = bits(Bytes(uncompressed.begin() + 1, uncompressed.end()))},
       "SEC 1: 其中存放的公钥无效"},
      {"public key of the other parity", {.publicKey = bits(wrongParity)},
       "SEC 1: 其中存放的公钥与私钥不匹配", ErrorKind::keyMismatch},
      {"trailing byte", {.after = {0x00}}, "SEC 1: 密钥之后还有多余的数据"},
  };
  for (const auto& row : rows) {
    auto key = readSec1Key(build(row.parts));
    if (row.message) {
      ASSERT_FALSE(key.has_value()) << row.name;
      EXPECT_EQ(key.error().message, *row.message) << row.name;
      EXPECT_EQ(key.error().kind, row.kind) << row.name;
      continue;
    }
    ASSERT_TRUE(key.has_value()) << row.name << ": " << key.error().message;
    EXPECT_EQ(tohex(key->key.d().toPadded(32)), kD) << row.name;
    // Holds for the rows with no stored public key too, so the reader must compute the point from
    // D rather than depend on the [1] field.
    EXPECT_EQ(key->key.publicKey(), point) << row.name;
  }
}

TEST(ReadSec1Key, NamesOtherKeyFormats) {
  // The inner key is the valid default, so only the PKCS#8 wrapper can cause the refusal. Its
  // second element is the algorithm SEQUENCE, where an ECPrivateKey has the OCTET STRING of the
  // scalar.
  const Bytes pkcs8 = seq({integer(0), seq({oid(oids::kEcPublicKey), oid(oids::kSm2)}), octets(build({}))});
  auto key = readSec1Key(pkcs8);
  ASSERT_FALSE(key.has_value());
  EXPECT_EQ(key.error().message, "x509: failed to parse private key (use readPrivateKeyInfo instead for this key format)");
  EXPECT_EQ(key.error().kind, ErrorKind::malformedKey);
}

// ---- the PEM text around the key ----

std::string pemText(std::string_view label, const Bytes& der) { return pemEncode(label, der); }

TEST(ReadSec1Key, PemBlocksAroundTheKey) {
  // The key names no curve, so it can be read only if a parameters block is found and applied.
  // With P-256 parameters followed by SM2 ones, a result on SM2 shows that the later block
  // replaced the earlier.
  const Bytes noCurve = build({.curve = std::nullopt});
  const std::string sm2Params = pemText("SM2 PARAMETERS", oid(oids::kSm2));
  const std::string p256Params = pemText("EC PARAMETERS", oid(oids::kP256));
  const std::string key = pemText("EC PRIVATE KEY", noCurve);
  const struct {
    const char* name;
    std::string text;
    std::optional<std::string> message;  // nullopt: the known SM2 key, its curve from the parameters
    ErrorKind kind = ErrorKind::malformedKey;
  } rows[] = {
      {"SM2 PARAMETERS before a key without [0]", sm2Params + key, std::nullopt},
      {"the last parameters block before the key counts", p256Params + sm2Params + key, std::nullopt},
      {"blocks of other labels are passed over", pemText("CERTIFICATE", {1}) + sm2Params + "text\n" + key,
       std::nullopt},

      {"a parameters block after the key is not read", key + sm2Params, "x509: unknown elliptic curve",
       ErrorKind::unsupported},
      {"explicit parameters block", pemText("EC PARAMETERS", seq({integer(1)})) + key,
       "SEC 1: 不支持显式的曲线参数", ErrorKind::unsupported},
      {"parameters block that is no OID", pemText("EC PARAMETERS", null()) + key, "SEC 1: EC PARAMETERS 块有误"},
      {"parameters block with trailing bytes", pemText("SM2 PARAMETERS", cat({oid(oids::kSm2), {0}})) + key,
       "SEC 1: SM2 PARAMETERS 块有误"},
      {"key block after the block limit", [&] {
         std::string t;
         // Blocks with other labels are passed over but still use up the limit. These fill it
         // exactly, which puts the parameters and the key beyond it, and the answer is the same as
         // for a file with no key. The content, one byte, is no certificate and need not be.
         for (size_t i = 0; i < kMaxSec1PemBlocks; ++i) t += pemText("CERTIFICATE", {1});
         return t + sm2Params + key;
       }(),
       "SEC 1: PEM 块中没有 EC PRIVATE KEY 或 SM2 PRIVATE KEY 块", ErrorKind::notFound},
  };
  for (const auto& row : rows) {
    auto got = readSec1Key(asBytes(row.text));
    if (row.message) {
      ASSERT_FALSE(got.has_value()) << row.name;
      EXPECT_EQ(got.error().message, *row.message) << row.name;
      EXPECT_EQ(got.error().kind, row.kind) << row.name;
      continue;
    }
    ASSERT_TRUE(got.has_value()) << row.name << ": " << got.error().message;
    EXPECT_EQ(tohex(got->key.d().toPadded(32)), kD) << row.name;
    EXPECT_TRUE(got->curveFromParameters) << row.name;
    EXPECT_EQ(got->key.publicKey().curve, Curve::SM2) << row.name;
  }
}

// The headers of an OpenSSL-encrypted file, changed one per row.
TEST(ReadSec1Key, LegacyEncryptionHeaders) {
  // The view returned by asText points into a temporary, which is gone after this statement; the
  // string copies the text before that.
  const std::string original(asText(readFixture("sm2-aes128.pem")));
  const size_t infoAt = original.find("DEK-Info: ");
  const size_t infoEnd = original.find('\n', infoAt);
  const std::string info = original.substr(infoAt, infoEnd - infoAt);  // "DEK-Info: AES-128-CBC,<32 digits>"
  const std::string iv = info.substr(info.find(',') + 1);
  // Swaps the DEK-Info line and leaves its newline in place, because infoEnd is the position of
  // that newline. The rest of the file, including the encrypted body, stays as it was.
  const auto withInfo = [&](const std::string& line) { return original.substr(0, infoAt) + line + original.substr(infoEnd); };
  const auto replaced = [&](std::string_view from, std::string_view to) {
    std::string t = original;
    // The text looked for must be in the fixture: otherwise find gives npos and replace throws
    // out_of_range, so a row cannot quietly test the unchanged file.
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  const struct {
    const char* name;
    // The bad IVs fail for different reasons. Cutting two digits leaves 15 bytes instead of 16,
    // while "0x" plus 30 digits keeps the length at 32 and fails on the x. An IV that is well
    // formed but different also changes the derived key, since this scheme takes its salt from the
    // IV's first eight bytes.
    std::string text;
    std::optional<std::string> message;  // nullopt: opens
    ErrorKind kind = ErrorKind::malformedKey;
  } rows[] = {
      {"as written", original, std::nullopt},
      {"cipher name in lower case", withInfo("DEK-Info: aes-128-cbc," + iv), std::nullopt},
      {"IV in lower case", withInfo("DEK-Info: AES-128-CBC," + tohex(unhex(iv))), std::nullopt},

      {"Proc-Type not ENCRYPTED", replaced("4,ENCRYPTED", "4,MIC-ONLY"), "SEC 1: 不支持的 Proc-Type 头",
       ErrorKind::unsupported},
      {"DEK-Info without Proc-Type", replaced("Proc-Type: 4,ENCRYPTED\n", ""), "SEC 1: DEK-Info 头有误"},
      {"Proc-Type without DEK-Info", withInfo("X-Note: none"), "SEC 1: DEK-Info 头有误"},
      {"no IV", withInfo("DEK-Info: AES-128-CBC"), "SEC 1: DEK-Info 头有误"},
      {"short IV", withInfo("DEK-Info: AES-128-CBC," + iv.substr(2)), "SEC 1: DEK-Info 头有误"},
      {"IV not hex", withInfo("DEK-Info: AES-128-CBC,0x" + iv.substr(2)), "SEC 1: DEK-Info 头有误"},
      {"IV of another key: the padding breaks", withInfo("DEK-Info: AES-128-CBC," + std::string(32, '0')),
       "SEC 1: 解密失败，请检查密码后重试", ErrorKind::decryptionFailed},
      {"another cipher of the same block size", withInfo("DEK-Info: SM4-CBC," + iv),
       "SEC 1: 解密失败，请检查密码后重试", ErrorKind::decryptionFailed},
      {"cipher name with odd characters is not repeated", withInfo("DEK-Info: AES*128," + iv),
       "SEC 1: 不支持的 PEM 加密", ErrorKind::unsupported},
  };
  for (const auto& row : rows) {
    // The password is the right one in each row, so a decryption failure here comes from the
    // changed header alone.
    auto got = readSec1Key(asBytes(row.text), asBytes(kPassword));
    if (row.message) {
      ASSERT_FALSE(got.has_value()) << row.name;
      EXPECT_EQ(got.error().message, *row.message) << row.name;
      EXPECT_EQ(got.error().kind, row.kind) << row.name;
      continue;
    }
    ASSERT_TRUE(got.has_value()) << row.name << ": " << got.error().message;
    EXPECT_EQ(got->encryption, "AES-128-CBC") << row.name;
  }
}

}  // namespace
