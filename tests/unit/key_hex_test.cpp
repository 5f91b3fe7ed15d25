// Keys typed in hex: SM2 points against OpenSSL's own encodings of them, the
// fixtures' points, and the rule that makes a typed value a point, a scalar
// or an error.
#include "keys/key_hex.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/obj_mac.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/owned.h"
#include "der/oids.h"
#include "public_fixtures.h"
#include "test_util.h"

namespace {

using Bytes = std::vector<uint8_t>;

using namespace public_fixtures;

// ---- points typed in hex ----

using Group = Owned<EC_GROUP, EC_GROUP_free>;
using Point = Owned<EC_POINT, EC_POINT_free>;
using Bn = Owned<BIGNUM, BN_free>;
using BnCtx = Owned<BN_CTX, BN_CTX_free>;

// OpenSSL's encoding of k·G on the SM2 curve, and its affine coordinates.
struct OpenSslPoint {
  Bytes compressed;
  // 04, X and Y in 65 bytes; dropping the first byte leaves the bare X || Y form.
  Bytes uncompressed;
  ECPublicKey affine;
};

// The scalar is not k itself but k · 2^190 + k · 7919, so k = 1 gives 2^190 + 7919. For the k up
// to 24 used here it stays below 2^195, far under the curve's order, so each k gives a different
// point and none gives infinity.
OpenSslPoint opensslPoint(uint64_t k) {
  Group group(EC_GROUP_new_by_curve_name(NID_sm2));
  BnCtx ctx(BN_CTX_new());
  Point p(EC_POINT_new(group.get()));
  Bn scalar(BN_new());
  BN_set_word(scalar.get(), k);
  BN_lshift(scalar.get(), scalar.get(), 190);  // well spread over the curve
  BN_add_word(scalar.get(), k * 7919);
  // The scalar goes in the generator's place; the two null arguments mean that no second point is
  // added.
  EXPECT_EQ(EC_POINT_mul(group.get(), p.get(), scalar.get(), nullptr, nullptr, ctx.get()), 1);
  OpenSslPoint out;
  // The pairs hold pointers so that the loop fills the members of out and not copies of them.
  for (auto [form, bytes] : {std::pair{POINT_CONVERSION_COMPRESSED, &out.compressed},
                             std::pair{POINT_CONVERSION_UNCOMPRESSED, &out.uncompressed}}) {
    // With a null buffer OpenSSL only returns the size it needs; the second call writes into the
    // resized vector and must report the same size.
    bytes->resize(EC_POINT_point2oct(group.get(), p.get(), form, nullptr, 0, ctx.get()));
    EXPECT_EQ(EC_POINT_point2oct(group.get(), p.get(), form, bytes->data(), bytes->size(), ctx.get()), bytes->size());
  }
  out.affine.curve = Curve::SM2;
  EXPECT_EQ(EC_POINT_get_affine_coordinates(group.get(), p.get(), out.affine.x.get(), out.affine.y.get(), ctx.get()), 1);
  return out;
}

// "04:ab:..." in lines of 15 bytes, as `openssl pkey -text_pub` prints points.
std::string colonLines(const Bytes& b) {
  std::string out;
  // A 65-byte point makes lines of 15, 15, 15, 15 and 5 bytes. The colon follows every byte but
  // the last, so a full line ends in a colon and the reader has to join digits across the break.
  for (size_t i = 0; i < b.size(); ++i) {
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
    // The prefix is 03 when Y is odd and 02 when it is even; the comparison adds 1 or 0.
    odd += p.compressed[0] == 0x03;
    const Bytes xy(p.uncompressed.begin() + 1, p.uncompressed.end());
    // Each text is the same point, with prefixes, blanks, colons and line breaks as people paste
    // them. In the last one the tab goes in after 64 digits, exactly between X and Y.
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
      auto typed = readKeyHex(text);
      ASSERT_TRUE(typed.has_value()) << text;
      // std::get throws if the variant holds a private key, so a point taken for a scalar fails
      // here.
      EXPECT_EQ(std::get<ECPublicKey>(*typed), p.affine) << text;
    }
  }
  EXPECT_GT(odd, 0);  // both prefixes were met
  EXPECT_LT(odd, 24);
}

TEST(ReadPublicKeyHex, Fixtures) {
  const auto expected = expectedPoints();
  for (const char* name : {"sm2-uncompressed.hex", "sm2-compressed.hex", "sm2-xy.hex"}) {
    auto key = readPublicKeyHex(asText(readFixture(name)));
    ASSERT_TRUE(key.has_value()) << name << ": " << key.error().message;
    // at() throws on a missing name, so a fixture without an expected point fails the test instead
    // of being compared with an empty string.
    EXPECT_EQ(pointHex(*key), expected.at(name)) << name;
  }
}

TEST(ReadPublicKeyHex, Refusals) {
  const std::string u = tohex(uncompressedPoint(kPoint, 32));
  std::string offCurve = u;
  // The digit must really change, so 0 becomes 1 and anything else becomes 0. X stays as it was,
  // and a given X has at most two Y values on the curve.
  offCurve.back() = offCurve.back() == '0' ? '1' : '0';
  // P-256 coordinates are also 32 bytes, so this point passes the length and prefix checks and is
  // refused only by the curve equation.
  const ECPublicKey p256 = multiplyBase(Curve::P256, BigInt::fromUint64(7));
  // Together the rows fix the order of the checks: characters first, then an even digit count,
  // then the byte length, the leading byte and the curve. "0g0" is both odd and badly spelt, and
  // the character is what gets reported. 02 followed by 64 f digits gives X = 2^256 - 1, which is
  // larger than the field's prime.
  const struct {
    const char* name;
    std::string text;
    std::string message;
  } rows[] = {
      {"empty", "", "没有十六进制数字"},
      {"only a prefix", " 0x \n", "没有十六进制数字"},
      {"odd digit count", u.substr(1), "十六进制数字的个数为奇数 (129)"},
      {"bad character", u.substr(0, 10) + "g" + u.substr(11), "无效的字符 'g'"},
      {"bad character wins over odd count", "0g0", "无效的字符 'g'"},
      {"comma", u.substr(0, 2) + "," + u.substr(2), "无效的字符 ','"},
      {"prefix not before the first digit", "04 0x" + u.substr(2), "无效的字符 'x'"},
      {"control byte", u + "\v", "无效的字节 0x0b"},
      {"non-ASCII byte", "\xc2\xa0" + u, "无效的字节 0xc2"},
      {"32 bytes", kD, "十六进制公钥是 33、64 或 65 字节，而不是 32 字节"},
      {"66 bytes", u + "00", "十六进制公钥是 33、64 或 65 字节，而不是 66 字节"},
      {"33 bytes with 04", "04" + u.substr(2, 64), "33 字节的公钥以 02 或 03 开头，而不是 04"},
      {"65 bytes with 02", "02" + u.substr(2), "65 字节的公钥以 04 开头，而不是 02"},
      {"hybrid form", "06" + u.substr(2), "65 字节的公钥以 04 开头，而不是 06 (06 和 07 是混合形式，不支持)"},
      {"compressed X of no point", "02" + std::string(64, 'f'), "SM2 曲线上没有以此为 X 坐标的点"},
      {"uncompressed off the curve", offCurve, "该点不在 SM2 曲线上"},
      {"bare X || Y off the curve", offCurve.substr(2), "该点不在 SM2 曲线上"},
      {"a point of P-256", tohex(uncompressedPoint(p256, 32)), "该点不在 SM2 曲线上 (它在 P-256 曲线上；这里只接受 SM2 曲线的点)"},
  };
  for (const auto& row : rows) {
    auto key = readPublicKeyHex(row.text);
    ASSERT_FALSE(key.has_value()) << row.name;
    EXPECT_EQ(key.error().message, row.message) << row.name;
    // Bad spelling counts as a malformed public key here, although normaliseHexText on its own
    // reports invalidArgument.
    EXPECT_EQ(key.error().kind, ErrorKind::malformedPublicKey) << row.name;
  }
}

TEST(NormaliseHexText, DropsSeparatorsAndOnePrefix) {
  // Letter case is kept. "00" guards the prefix test: a leading zero is dropped only when an x or
  // X follows it.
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
  // The first 0x is dropped, the next 0 is then an ordinary digit, and the second x is a bad
  // character.
  auto bad = normaliseHexText("0x0x12");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message, "无效的字符 'x'");
  EXPECT_EQ(bad.error().kind, ErrorKind::invalidArgument);
}

// A typed value of a point's length is a point or an error, never a scalar;
// a scalar is a key only in [1, n-1].
TEST(ReadKeyHex, PointsScalarsAndErrors) {
  const Bytes u = uncompressedPoint(kPoint, 32);
  Bytes offCurve = u;
  offCurve.back() ^= 1;
  const BigInt n = curveOrder(Curve::SM2);
  const std::string nHex = tohex(n.toPadded(32));
  // Only the last byte is replaced, so this is n + 1 as long as n ends in 23 and nothing carries.
  const BigInt nPlus1 = BigInt::fromUnsigned(unhex(nHex.substr(0, 62) + "24"));  // n ends in ...23
  // The n - 1 row relies on the same ending, putting 22 in its place.
  ASSERT_EQ(nHex.substr(62), "23");
  // Length decides what a value is, except that the 33-byte row led by 00 reads as a scalar, while
  // 33 bytes led by 02 are held to be a point and refused when no point has that X.
  const struct {
    const char* name;
    std::string text;
    std::string scalar;  // the key's D when a private key is expected
    bool point;          // a public key (kPoint) is expected
    // The prefix shows how far reading got: 密钥 while the digits are still being checked, then 公钥
    // or 私钥 once the value has been taken for a point or a scalar.
    std::string error;   // else the error
  } rows[] = {
      {"uncompressed point", tohex(u), "", true, ""},
      {"bare X || Y", tohex(Bytes(u.begin() + 1, u.end())), "", true, ""},
      {"32-byte scalar", kD, kD, false, ""},
      {"scalar with prefix and blanks", "0x" + kD.substr(0, 32) + " " + kD.substr(32), kD, false, ""},
      {"one byte", "01", std::string(62, '0') + "01", false, ""},
      {"33 bytes led by a zero byte", "00" + kD, kD, false, ""},
      {"n - 1", nHex.substr(0, 62) + "22", nHex.substr(0, 62) + "22", false, ""},
      {"zero", "00", "", false, "无效的十六进制私钥: 私钥标量为 0"},
      {"n", nHex, "", false, "无效的十六进制私钥: 私钥标量不小于曲线的阶 n"},
      {"n + 1", tohex(nPlus1.toPadded(32)), "", false, "无效的十六进制私钥: 私钥标量不小于曲线的阶 n"},
      {"33 bytes with 02 and no point", "02" + std::string(64, 'f'), "", false,
       "无效的十六进制公钥: SM2 曲线上没有以此为 X 坐标的点"},
      {"65 bytes with 04 off the curve", tohex(offCurve), "", false, "无效的十六进制公钥: 该点不在 SM2 曲线上"},
      {"64 bytes off the curve", tohex(Bytes(offCurve.begin() + 1, offCurve.end())), "", false,
       "无效的十六进制公钥: 该点不在 SM2 曲线上"},
      {"04 and zeros", "04" + std::string(128, '0'), "", false, "无效的十六进制公钥: 该点不在 SM2 曲线上"},
      {"odd digit count", kD.substr(1), "", false, "无效的十六进制密钥: 十六进制数字的个数为奇数 (63)"},
      {"bad character", "0xz1", "", false, "无效的十六进制密钥: 无效的字符 'z'"},
      {"nothing", " ", "", false, "无效的十六进制密钥: 没有十六进制数字"},
  };
  for (const auto& row : rows) {
    auto key = readKeyHex(row.text);
    if (!row.error.empty()) {
      ASSERT_FALSE(key.has_value()) << row.name;
      EXPECT_EQ(key.error().message, row.error) << row.name;
      continue;
    }
    ASSERT_TRUE(key.has_value()) << row.name << ": " << key.error().message;
    if (row.point) {
      EXPECT_EQ(std::get<ECPublicKey>(*key), kPoint) << row.name;
    } else {
      const auto& privateKey = std::get<ECPrivateKey>(*key);
      // toPadded(32) brings short scalars to full width, so "01" is compared as 62 zeros and 01.
      EXPECT_EQ(tohex(privateKey.d().toPadded(32)), row.scalar) << row.name;
      // Only the scalar was typed, so the key's public point has to be the one computed from it.
      EXPECT_EQ(privateKey.publicKey(), multiplyBase(Curve::SM2, privateKey.d())) << row.name;
    }
  }
}

}  // namespace
