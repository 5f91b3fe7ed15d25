// Key rendering and the SubjectPublicKeyInfo of the five curves.
#include "display/keys.h"

#include <gtest/gtest.h>

#include "test_util.h"
#include "x509/public_key.h"

namespace {

BigInt num(std::string_view hex) { return BigInt::fromUnsigned(unhex(hex)); }

TEST(PadTo32, PadsButNeverCuts) {
  EXPECT_EQ(tohex(padTo32(BigInt())), std::string(64, '0'));
  EXPECT_EQ(tohex(padTo32(num("0102"))), std::string(60, '0') + "0102");
  auto wide = padTo32(num("01" + std::string(64, 'f')));
  EXPECT_EQ(wide.size(), 33u);
}

TEST(FormatOutput, OutputWords) {
  std::vector<uint8_t> b{0xab, 0x01};
  struct Case {
    const char* word;
    const char* line;
  } cases[] = {{"raw", "L (RAW): ab01\n"}, {"hex", "L (HEX): AB01\n"}, {"pem", "L (HEX): AB01\n"},
               {"all", "L (HEX): AB01\n"}, {"RAW", "L (HEX): AB01\n"}, {"", "L (HEX): AB01\n"}};
  for (const auto& c : cases) {
    std::string out;
    formatOutput(out, "L", b, outputFormOf(c.word));
    EXPECT_EQ(out, c.line) << c.word;
  }
}

TEST(SubjectPublicKeyInfo, Sm2HasTheFixedPrefix) {
  ECPublicKey key = multiplyBase(Curve::SM2, num("7f8c2dbf3ffb3c9941a229206b032f8e3d24515532a3718cc60b25a59b5d7cb8"));
  auto spki = encodeSubjectPublicKeyInfo(key);
  ASSERT_TRUE(spki);
  ASSERT_EQ(spki->size(), 91u);
  EXPECT_EQ(tohex(std::vector<uint8_t>(spki->begin(), spki->begin() + 27)),
            "3059301306072a8648ce3d020106082a811ccf5501822d03420004");
}

TEST(SubjectPublicKeyInfo, EveryCurveAndOffCurvePoints) {
  struct Case {
    Curve curve;
    size_t size;
  } cases[] = {{Curve::P224, 80}, {Curve::P256, 91}, {Curve::P384, 120}, {Curve::P521, 158}, {Curve::SM2, 91}};
  for (const auto& c : cases) {
    ECPublicKey key = multiplyBase(c.curve, BigInt::fromUint64(12345));
    auto spki = encodeSubjectPublicKeyInfo(key);
    ASSERT_TRUE(spki);
    EXPECT_EQ(spki->size(), c.size);
    ECPublicKey off = key;
    off.y = BigInt::fromUint64(1);
    EXPECT_FALSE(encodeSubjectPublicKeyInfo(off).has_value());
    ECPublicKey infinity{c.curve, BigInt(), BigInt()};
    EXPECT_FALSE(encodeSubjectPublicKeyInfo(infinity).has_value());
  }
}

TEST(PrintSM2PublicKey, WidthFollowsTheCurve) {
  struct Case {
    Curve curve;
    size_t digits;  // of the point line
  } cases[] = {{Curve::P224, 130}, {Curve::P256, 130}, {Curve::P384, 194}, {Curve::P521, 266}};
  for (const auto& c : cases) {
    ECPublicKey key = multiplyBase(c.curve, BigInt::fromUint64(7));
    std::string out;
    printSM2PublicKey(out, "K", publicKeyFacts(key), outputFormOf("pem"));
    auto start = out.find("(HEX): ") + 7;
    auto end = out.find('\n', start);
    EXPECT_EQ(end - start, c.digits);
    EXPECT_NE(out.find("PEM:\n-----BEGIN PUBLIC KEY-----\n"), std::string::npos);
  }
  // P-224: 28-byte coordinates sit in 32-byte fields on the hex line.
  ECPublicKey p224 = multiplyBase(Curve::P224, BigInt::fromUint64(7));
  std::string out;
  printSM2PublicKey(out, "K", publicKeyFacts(p224), outputFormOf("hex"));
  EXPECT_EQ(out, "\n=== K ===\n公钥(04||X||Y) (HEX): 0400000000" + hexEncode(p224.x.toPadded(28), true) +
                     "00000000" + hexEncode(p224.y.toPadded(28), true) + "\n");
}

TEST(PrintSM2PrivateKey, PrivateThenPublicSection) {
  SM2PrivateKey key;
  key.d = num("01");
  key.publicKey = multiplyBase(Curve::SM2, key.d);
  std::string out;
  printSM2PrivateKey(out, "SM2私钥", privateKeyFacts(key), outputFormOf("raw"));
  std::string pub;
  printSM2PublicKey(pub, "SM2私钥 对应公钥", publicKeyFacts(key.publicKey), outputFormOf("raw"));
  EXPECT_EQ(out, "\n=== SM2私钥 ===\n私钥D (RAW): " + std::string(62, '0') + "01\n" + pub);
}

// The scalar sits in a field as wide as the point's coordinates: 32 bytes,
// or the curve's own when wider.
TEST(PrintSM2PrivateKey, ScalarFieldFollowsTheCurve) {
  for (auto [curve, digits] : {std::pair{Curve::P224, 64}, {Curve::SM2, 64}, {Curve::P384, 96}, {Curve::P521, 132}}) {
    std::string out;
    printSM2PrivateKey(out, "K", privateKeyFacts(privateKeyFromScalar(curve, num("07"))), outputFormOf("hex"));
    const std::string line = out.substr(out.find("私钥D (HEX): ") + std::string("私钥D (HEX): ").size());
    EXPECT_EQ(line.substr(0, line.find('\n')), std::string(static_cast<size_t>(digits) - 2, '0') + "07");
  }
}

}  // namespace
