// Public keys in their forms: SubjectPublicKeyInfo files written by openssl
// (scripts/make-public-fixtures) against the points OpenSSL reads from them,
// one SubjectPublicKeyInfo built here with one field broken per row, and SM2
// points typed in hex against OpenSSL's own encodings of them.
#include "keys/public_key_input.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/obj_mac.h>

#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/owned.h"
#include "der/oids.h"
#include "der_build.h"
#include "test_util.h"

namespace {

using namespace build;
using Bytes = std::vector<uint8_t>;

// The tests' known SM2 key: D and its point.
const std::string kD = "7f8c2dbf3ffb3c9941a229206b032f8e3d24515532a3718cc60b25a59b5d7cb8";
// Must stay below kD: objects at namespace scope in one file are initialised in the order they are
// defined, and this one reads kD.
const ECPublicKey kPoint = multiplyBase(Curve::SM2, BigInt::fromUnsigned(unhex(kD)));

// Opened in binary mode so that DER bytes and line ends arrive unchanged. A missing file is
// recorded as a failure but still returns an empty vector, so the caller goes on and usually fails
// a second time on that.
Bytes readFixture(const std::string& name) {
  std::ifstream in(std::string(TAVRIK_FIXTURES) + "/public/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The width comes from the curve, so leading zeros of a coordinate are kept and the text can be
// compared with OpenSSL's. For P-521 that is 66 bytes each, 133 with the leading 04.
std::string pointHex(const ECPublicKey& key) { return tohex(uncompressedPoint(key, coordinateBytes(key.curve))); }

// expected.txt: file, 04 || X || Y as OpenSSL reads it.
std::map<std::string, std::string> expectedPoints() {
  const Bytes file = readFixture("expected.txt");
  std::istringstream in(std::string(asText(file)));
  std::map<std::string, std::string> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, point;
    // Fields are split at white space. A line with only a name leaves the point empty, which then
    // fails the comparison, and a name listed twice keeps its last point.
    fields >> name >> point;
    out[name] = point;
  }
  return out;
}

// ---- SubjectPublicKeyInfo files ----

TEST(ReadSubjectPublicKeyInfo, ReadsWhatOpenSslReads) {
  const auto expected = expectedPoints();
  size_t files = 0;
  for (const auto& [name, point] : expected) {
    // expected.txt also lists the points typed in hex. Those are not SubjectPublicKeyInfo files
    // and are read by the Fixtures test below.
    if (name.ends_with(".hex")) continue;
    ++files;
    auto key = readSubjectPublicKeyInfo(readFixture(name));
    ASSERT_TRUE(key.has_value()) << name << ": " << key.error().message;
    EXPECT_EQ(pointHex(key->key), point) << name;
    // The expected curve comes from the start of the file name, with SM2 for any name that begins
    // with neither p256 nor p521. A fixture on a further curve needs a branch here.
    const Curve curve = name.starts_with("p256") ? Curve::P256 : name.starts_with("p521") ? Curve::P521 : Curve::SM2;
    EXPECT_EQ(key->key.curve, curve) << name;
    // The search matches inside "uncompressed" too. The fixture with that word in its name is a
    // .hex file and was passed over above, so a new file read by this loop must not use the word.
    EXPECT_EQ(key->compressed, name.find("compressed") != std::string::npos) << name;
  }
  // Without this, an empty or unreadable expected.txt would let the loop pass with nothing
  // checked.
  EXPECT_GE(files, 8u);
  EXPECT_EQ(readSubjectPublicKeyInfo(readFixture("sm2.pem"))->form, FileForm::pem);
  EXPECT_EQ(readSubjectPublicKeyInfo(readFixture("sm2.b64"))->form, FileForm::base64);
  EXPECT_EQ(readSubjectPublicKeyInfo(readFixture("sm2.der"))->form, FileForm::der);
}

// The kinds tell apart what the user can do about it. A key that is not on an elliptic curve is
// wrongKeyType, a curve key on a curve not handled is unsupported, and PEM text without a PUBLIC
// KEY block is notFound, not malformed.
TEST(ReadSubjectPublicKeyInfo, NamesKeysOfOtherKinds) {
  const struct {
    const char* file;
    const char* message;
    ErrorKind kind;
  } rows[] = {
      {"rsa-2048.pem", "spki: an RSA public key (2048 bits), not an elliptic-curve key", ErrorKind::wrongKeyType},
      {"ed25519.pem", "spki: an Ed25519 public key, not an elliptic-curve key", ErrorKind::wrongKeyType},
      {"ed448.pem", "spki: an Ed448 public key, not an elliptic-curve key", ErrorKind::wrongKeyType},
      {"x25519.pem", "spki: an X25519 public key, not an elliptic-curve key", ErrorKind::wrongKeyType},
      {"secp256k1.pem", "spki: unsupported elliptic curve 1.3.132.0.10", ErrorKind::unsupported},
      {"parameters-only.pem", "spki: no PUBLIC KEY block among the PEM blocks", ErrorKind::notFound},
  };
  for (const auto& row : rows) {
    auto key = readSubjectPublicKeyInfo(readFixture(row.file));
    ASSERT_FALSE(key.has_value()) << row.file;
    EXPECT_EQ(key.error().message, row.message) << row.file;
    EXPECT_EQ(key.error().kind, row.kind) << row.file;
  }
}

// The defaults make a valid SM2 key, so a row names only the part it changes, and its error can be
// put down to that part alone.
struct SpkiParts {
  Bytes algorithm = seq({oid(oids::kEcPublicKey), oid(oids::kSm2)});
  Bytes key = bits(uncompressedPoint(kPoint, 32));
  Bytes inside = {};  // after the key, inside the SEQUENCE
  Bytes after = {};   // after the SEQUENCE
  std::optional<Bytes> whole = std::nullopt;  // replaces the whole input
};

// Bytes in inside are counted by the length of the outer SEQUENCE, those in after are not. Both
// end in the same trailing-data message, found at different levels. A value in whole makes the
// other parts irrelevant.
Bytes build(const SpkiParts& p) { return p.whole ? *p.whole : cat({seq({p.algorithm, p.key, p.inside}), p.after}); }

TEST(ReadSubjectPublicKeyInfo, OneFieldBrokenPerRow) {
  const Bytes uncompressed = uncompressedPoint(kPoint, 32);
  // The first 33 bytes are 04 and X. The prefix is then replaced by the one that gives Y's parity:
  // 02 for even, 03 for odd.
  Bytes compressed(uncompressed.begin(), uncompressed.begin() + 33);
  compressed[0] = kPoint.y.toPadded(32).back() & 1 ? 0x03 : 0x02;
  Bytes offCurve = uncompressed;
  // Changes Y by one and leaves X as it is. For one X only y and p - y lie on the curve, so the
  // point leaves it while its length and prefix stay right.
  offCurve.back() ^= 1;
  const std::string kMalformed = "spki: malformed SubjectPublicKeyInfo: ";
  // 6 + 250 hex digits are 128 bytes, and the first byte, c0, has its top bit set, so the modulus
  // is exactly the 1024 bits that the RSA row's message names.
  const Bytes rsaKey = seq({unsignedInteger(unhex("c0ffee" + std::string(250, '1'))), integer(65537)});

  // The unused-bits row adds a zero byte so that the one unused bit is zero, as DER demands, and
  // the refusal is about the key and not about the BIT STRING's encoding. The row of the RSA key
  // that does not decode keeps the default SM2 point, which is no RSA structure. The DSA row keeps
  // it too and is still named as DSA, so the algorithm OID alone decides there.
  const struct {
    const char* name;
    SpkiParts parts;
    std::optional<std::string> message;  // nullopt: the known SM2 point
    // The usual kind of these refusals. Rows that expect a message and another kind state it, and
    // accepted rows never look at it.
    ErrorKind kind = ErrorKind::malformedPublicKey;
  } rows[] = {
      {"valid", {}, std::nullopt},
      {"SM2 algorithm OID", {.algorithm = seq({oid(oids::kSm2), oid(oids::kSm2)})}, std::nullopt},
      {"compressed point", {.key = bits(compressed)}, std::nullopt},

      {"not a SEQUENCE", {.whole = integer(1)},
       kMalformed + "asn1: structure error: expected sequence, found integer"},
      {"trailing bytes", {.after = {0}}, kMalformed + "asn1: syntax error: trailing data"},
      {"an element after the key", {.inside = null()}, kMalformed + "asn1: syntax error: trailing data"},
      {"key not a BIT STRING", {.key = octets(uncompressed)},
       kMalformed + "asn1: structure error: expected bit string, found octet string"},
      {"unused bits", {.key = bits(cat({uncompressed, {0}}), 1)}, kMalformed + "the key's BIT STRING has unused bits"},
      {"point off the curve", {.key = bits(offCurve)}, "x509: failed to unmarshal elliptic curve point"},
      {"compressed X of no point", {.key = bits(cat({{0x02}, Bytes(32, 0xff)}))},
       "x509: failed to unmarshal elliptic curve point"},
      {"no curve", {.algorithm = seq({oid(oids::kEcPublicKey)})}, "x509: invalid ECDSA parameters"},
      {"SM2 OID on P-256", {.algorithm = seq({oid(oids::kSm2), oid(oids::kP256)})}, "x509: unsupported SM2 curve"},
      {"unknown curve", {.algorithm = seq({oid(oids::kEcPublicKey), oid("1.2.3.4")})},
       "spki: unsupported elliptic curve 1.2.3.4", ErrorKind::unsupported},
      {"unknown algorithm", {.algorithm = seq({oid("1.2.3.4")})}, "spki: unknown public key algorithm 1.2.3.4",
       ErrorKind::unsupported},
      {"RSA", {.algorithm = seq({oid(oids::kRsaEncryption), null()}), .key = bits(rsaKey)},
       "spki: an RSA public key (1024 bits), not an elliptic-curve key", ErrorKind::wrongKeyType},
      {"RSA that does not decode", {.algorithm = seq({oid(oids::kRsaEncryption), null()})},
       "x509: invalid RSA public key"},
      {"DSA", {.algorithm = seq({oid(oids::kDsa)})}, "spki: a DSA public key, not an elliptic-curve key",
       ErrorKind::wrongKeyType},
  };
  for (const auto& row : rows) {
    auto key = readSubjectPublicKeyInfo(build(row.parts));
    if (row.message) {
      ASSERT_FALSE(key.has_value()) << row.name;
      EXPECT_EQ(key.error().message, *row.message) << row.name;
      EXPECT_EQ(key.error().kind, row.kind) << row.name;
      continue;
    }
    ASSERT_TRUE(key.has_value()) << row.name << ": " << key.error().message;
    // The compressed row has to come back to the same point, so this also checks that Y is
    // recovered with the right sign.
    EXPECT_EQ(key->key, kPoint) << row.name;
  }
}

// ---- points typed in hex ----

using Group = Owned<EC_GROUP, EC_GROUP_free>;
using Point = Owned<EC_POINT, EC_POINT_free>;
using Bn = Owned<BIGNUM, BN_free>;
using BnCtx = Owned<BN_CTX, BN_CTX_free>;

// OpenSSL's encoding of k·G on the SM2 curve, and its affine coordinates.
struct OpenSslPoint {
  Bytes compressed;
  Bytes uncompressed;
  ECPublicKey affine;
};

OpenSslPoint opensslPoint(uint64_t k) {
  Group group(EC_GROUP_new_by_curve_name(NID_sm2));
  BnCtx ctx(BN_CTX_new());
  Point p(EC_POINT_new(group.get()));
  Bn scalar(BN_new());
  // The scalar is k * 2^190 + 7919 * k. With k up to 24 it stays below 2^195, far under the
  // 256-bit group order, so no two values of k give the same point.
  BN_set_word(scalar.get(), k);
  BN_lshift(scalar.get(), scalar.get(), 190);  // well spread over the curve
  BN_add_word(scalar.get(), k * 7919);
  EXPECT_EQ(EC_POINT_mul(group.get(), p.get(), scalar.get(), nullptr, nullptr, ctx.get()), 1);
  OpenSslPoint out;
  for (auto [form, bytes] : {std::pair{POINT_CONVERSION_COMPRESSED, &out.compressed},
                             std::pair{POINT_CONVERSION_UNCOMPRESSED, &out.uncompressed}}) {
    // Called with no buffer, EC_POINT_point2oct only returns the length it needs. The second call
    // fills the resized vector through the pointer into out.
    bytes->resize(EC_POINT_point2oct(group.get(), p.get(), form, nullptr, 0, ctx.get()));
    EXPECT_EQ(EC_POINT_point2oct(group.get(), p.get(), form, bytes->data(), bytes->size(), ctx.get()), bytes->size());
  }
  out.affine.curve = Curve::SM2;
  // OpenSSL writes straight into the BIGNUMs of x and y, so the expected point does not depend on
  // the decoder under test.
  EXPECT_EQ(EC_POINT_get_affine_coordinates(group.get(), p.get(), out.affine.x.get(), out.affine.y.get(), ctx.get()), 1);
  return out;
}

// "04:ab:..." in lines of 15 bytes, as `openssl pkey -text_pub` prints points.
std::string colonLines(const Bytes& b) {
  std::string out;
  for (size_t i = 0; i < b.size(); ++i) {
    // Also true for the first byte, so the text starts with a line break. The colon after a line's
    // last byte stays at the end of that line, and only the very last byte has none. 65 bytes make
    // four lines of 15 and one of 5.
    if (i % 15 == 0) out += "\n    ";
    out += tohex({b[i]});
    if (i + 1 < b.size()) out += ':';
  }
  return out + "\n";
}

TEST(ReadPublicKeyHex, OpenSslPointsInEveryForm) {
  int odd = 0;
  for (uint64_t k = 1; k <= 24; ++k) {
    const OpenSslPoint p = opensslPoint(k);
    ASSERT_EQ(p.compressed.size(), 33u);
    ASSERT_EQ(p.uncompressed.size(), 65u);
    odd += p.compressed[0] == 0x03;
    const Bytes xy(p.uncompressed.begin() + 1, p.uncompressed.end());
    // The last form puts a tab after 64 digits, exactly between X and Y, and has blanks before its
    // prefix. Together the forms cover the three lengths the reader takes: 33, 65 and 64 bytes.
    const std::string forms[] = {
        tohex(p.compressed),
        tohex(p.uncompressed),
        tohex(xy),
        "0x" + hexEncode(p.compressed, true),
        "0X" + tohex(p.uncompressed) + "\r\n",
        colonLines(p.uncompressed),
        colonLines(p.compressed),
        " \t0x" + tohex(xy).insert(64, "\t"),
    };
    for (const std::string& text : forms) {
      auto key = readPublicKeyHex(text);
      ASSERT_TRUE(key.has_value()) << text << ": " << key.error().message;
      EXPECT_EQ(*key, p.affine) << text;
      EXPECT_EQ(classifyKeyHex(text), KeyHexKind::publicKey) << text;
    }
  }
  // The points are fixed by k, so the count of odd ones is the same in each run. A count of 0 or
  // 24 would mean that one of the two prefixes had gone untested.
  EXPECT_GT(odd, 0);  // both prefixes were met
  EXPECT_LT(odd, 24);
}

TEST(ReadPublicKeyHex, Fixtures) {
  const auto expected = expectedPoints();
  for (const char* name : {"sm2-uncompressed.hex", "sm2-compressed.hex", "sm2-xy.hex"}) {
    // The vector from readFixture is a temporary that lives to the end of this statement, long
    // enough for the call that reads its text.
    auto key = readPublicKeyHex(asText(readFixture(name)));
    ASSERT_TRUE(key.has_value()) << name << ": " << key.error().message;
    EXPECT_EQ(pointHex(*key), expected.at(name)) << name;
  }
}

TEST(ReadPublicKeyHex, Refusals) {
  const std::string u = tohex(uncompressedPoint(kPoint, 32));
  // Picks a digit that is sure to differ from the last one: 0 becomes 1, anything else becomes 0.
  std::string offCurve = u;
  offCurve.back() = offCurve.back() == '0' ? '1' : '0';
  // The rows also fix the order of the checks. "0g0" has both a bad character and an odd count,
  // and the character is reported. Lengths are in bytes after decoding: u has 130 digits, so
  // u.substr(1) has 129, and 04 with 64 more digits makes 33 bytes, refused for its prefix and not
  // its length.
  const struct {
    const char* name;
    std::string text;
    std::string message;
  } rows[] = {
      {"empty", "", "key: no hex digits"},
      {"only a prefix", " 0x \n", "key: no hex digits"},
      {"odd digit count", u.substr(1), "key: odd number of hex digits (129)"},
      {"bad character", u.substr(0, 10) + "g" + u.substr(11), "key: invalid character 'g' in hex text"},
      {"bad character wins over odd count", "0g0", "key: invalid character 'g' in hex text"},
      {"comma", u.substr(0, 2) + "," + u.substr(2), "key: invalid character ',' in hex text"},
      {"prefix not before the first digit", "04 0x" + u.substr(2), "key: invalid character 'x' in hex text"},
      {"control byte", u + "\v", "key: invalid byte 0x0b in hex text"},
      {"non-ASCII byte", "\xc2\xa0" + u, "key: invalid byte 0xc2 in hex text"},
      {"32 bytes", kD, "key: a public key in hex is 33, 64 or 65 bytes, not 32"},
      {"66 bytes", u + "00", "key: a public key in hex is 33, 64 or 65 bytes, not 66"},
      {"33 bytes with 04", "04" + u.substr(2, 64), "key: a 33-byte point starts with 02 or 03, not 04"},
      {"65 bytes with 02", "02" + u.substr(2), "key: a 65-byte point starts with 04, not 02"},
      {"compressed X of no point", "02" + std::string(64, 'f'), "key: no point of the SM2 curve has this X coordinate"},
      {"uncompressed off the curve", offCurve, "key: the point is not on the SM2 curve"},
      {"bare X || Y off the curve", offCurve.substr(2), "key: the point is not on the SM2 curve"},
  };
  for (const auto& row : rows) {
    auto key = readPublicKeyHex(row.text);
    ASSERT_FALSE(key.has_value()) << row.name;
    EXPECT_EQ(key.error().message, row.message) << row.name;
    // Text errors get this kind too when they come through readPublicKeyHex. From normaliseHexText
    // the same message carries invalidArgument, as the test below shows.
    EXPECT_EQ(key.error().kind, ErrorKind::malformedPublicKey) << row.name;
  }
}

TEST(NormaliseHexText, DropsSeparatorsAndOnePrefix) {
  const struct {
    const char* text;
    const char* digits;
  } rows[] = {
      {"0aBc", "0aBc"},
      {"0x0aBc", "0aBc"},
      {"0X0aBc", "0aBc"},
      {"  \t0x0a:bc\r\n", "0abc"},
      {"0a bc\n0d ef", "0abc0def"},
      {"::0a::", "0a"},
      {"00", "00"},
  };
  for (const auto& row : rows) {
    auto digits = normaliseHexText(row.text);
    ASSERT_TRUE(digits.has_value()) << row.text << ": " << digits.error().message;
    EXPECT_EQ(*digits, row.digits) << row.text;
  }
  // Only one prefix is dropped, so the second x counts as an ordinary character and is refused.
  auto bad = normaliseHexText("0x0x12");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message, "key: invalid character 'x' in hex text");
  EXPECT_EQ(bad.error().kind, ErrorKind::invalidArgument);
}

TEST(ClassifyKeyHex, PublicKeysScalarsAndInvalidText) {
  const Bytes u = uncompressedPoint(kPoint, 32);
  Bytes offCurve = u;
  offCurve.back() ^= 1;
  // privateScalar is the answer for whole bytes that are no point of the curve, whatever their
  // length: one byte, or 65 bytes with a wrong Y. A mistyped public key is therefore classed as a
  // scalar. The answer invalid is left for text that does not decode to at least one whole byte.
  const struct {
    const char* name;
    std::string text;
    KeyHexKind kind;
  } rows[] = {
      {"uncompressed point", tohex(u), KeyHexKind::publicKey},
      {"bare X || Y", tohex(Bytes(u.begin() + 1, u.end())), KeyHexKind::publicKey},
      {"32-byte scalar", kD, KeyHexKind::privateScalar},
      {"scalar with prefix and blanks", "0x" + kD.substr(0, 32) + " " + kD.substr(32), KeyHexKind::privateScalar},
      {"one byte", "01", KeyHexKind::privateScalar},
      {"33 bytes with 02 and no point", "02" + std::string(64, 'f'), KeyHexKind::privateScalar},
      {"65 bytes with 04 off the curve", tohex(offCurve), KeyHexKind::privateScalar},
      {"64 bytes off the curve", tohex(Bytes(offCurve.begin() + 1, offCurve.end())), KeyHexKind::privateScalar},
      {"odd digit count", kD.substr(1), KeyHexKind::invalid},
      {"bad character", "0xz1", KeyHexKind::invalid},
      {"nothing", " ", KeyHexKind::invalid},
  };
  for (const auto& row : rows) EXPECT_EQ(classifyKeyHex(row.text), row.kind) << row.name;

  // The scalar reader drops the prefix, the colon and the line end just as the point reader does.
  auto scalar = readScalarHex("0x" + kD.substr(0, 2) + ":" + kD.substr(2) + "\n");
  ASSERT_TRUE(scalar.has_value());
  EXPECT_EQ(tohex(Bytes(scalar->begin(), scalar->end())), kD);
  EXPECT_EQ(readScalarHex("1").error().message, "key: odd number of hex digits (1)");
}

}  // namespace
