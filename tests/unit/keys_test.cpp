// Key rendering and the SubjectPublicKeyInfo of the five curves.
#include "display/keys.h"

#include <gtest/gtest.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/obj_mac.h>

#include <optional>

#include "base/owned.h"
#include "test_util.h"
#include "x509/public_key.h"

namespace {

// Leading zeros do not survive the conversion to a number, so any zeros in an expected text below
// come from the padding under test.
BigInt num(std::string_view hex) { return BigInt::fromUnsigned(unhex(hex)); }

TEST(PadTo32, PadsButNeverCuts) {
  // Zero has no significant bytes, yet it still fills the whole field: 32 zero bytes, or 64
  // digits.
  EXPECT_EQ(tohex(padTo32(BigInt())), std::string(64, '0'));
  EXPECT_EQ(tohex(padTo32(num("0102"))), std::string(60, '0') + "0102");
  // 2 + 64 digits make 33 bytes, one more than the field, so a cut would show as a size of 32.
  auto wide = padTo32(num("01" + std::string(64, 'f')));
  EXPECT_EQ(wide.size(), 33u);
}

// Of these words just the exact "raw" gives lower-case digits. An upper-case "RAW", the empty word
// and "pem" fall back to the upper-case HEX line, so the word is matched by case.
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
  // This must stop the test on a short result, since the next check reads up to begin() + 27. The
  // 91 bytes are the 27 of the prefix and two 32-byte coordinates.
  ASSERT_EQ(spki->size(), 91u);
  EXPECT_EQ(tohex(std::vector<uint8_t>(spki->begin(), spki->begin() + 27)),
            "3059301306072a8648ce3d020106082a811ccf5501822d03420004");
}

// The coordinates take 56, 64, 96, 132 and 64 bytes of these sizes. What remains is DER framing,
// which varies with the length of the curve's OID and, for P-521, with the longer length fields.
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
    // An X on the curve has at most two Y values, y and p - y. Neither is 1 for this X, so the
    // changed pair is off the curve while both numbers stay in range.
    off.y = BigInt::fromUint64(1);
    EXPECT_FALSE(encodeSubjectPublicKeyInfo(off).has_value());
    // Zero for both coordinates stands for the point at infinity, which has no encoding as a
    // public key here.
    ECPublicKey infinity{c.curve, BigInt(), BigInt()};
    EXPECT_FALSE(encodeSubjectPublicKeyInfo(infinity).has_value());
  }
}

TEST(PrintSM2PublicKey, WidthFollowsTheCurve) {
  struct Case {
    Curve curve;
    // Two digits for each byte of 04||X||Y, with coordinates at least 32 bytes wide: 2 * (1 + 2 *
    // 32) = 130, 2 * (1 + 2 * 48) = 194 and 2 * (1 + 2 * 66) = 266.
    size_t digits;  // of the point line
  } cases[] = {{Curve::P224, 130}, {Curve::P256, 130}, {Curve::P384, 194}, {Curve::P521, 266}};
  for (const auto& c : cases) {
    ECPublicKey key = multiplyBase(c.curve, BigInt::fromUint64(7));
    std::string out;
    printSM2PublicKey(out, "K", publicKeyFacts(key), outputFormOf("pem"));
    // The searched text is 7 characters long, so start falls on the first digit of the point.
    auto start = out.find("(HEX): ") + 7;
    auto end = out.find('\n', start);
    EXPECT_EQ(end - start, c.digits);
    EXPECT_NE(out.find("PEM:\n-----BEGIN PUBLIC KEY-----\n"), std::string::npos);
  }
  // P-224: 28-byte coordinates sit in 32-byte fields on the hex line.
  ECPublicKey p224 = multiplyBase(Curve::P224, BigInt::fromUint64(7));
  std::string out;
  printSM2PublicKey(out, "K", publicKeyFacts(p224), outputFormOf("hex"));
  // Eight zero digits, 32 - 28 = 4 bytes, stand before each coordinate. Comparing the whole text
  // also shows that "hex" adds no PEM block, unlike "pem" above.
  EXPECT_EQ(out, "\n=== K ===\n公钥(04||X||Y) (HEX): 0400000000" + hexEncode(p224.x.toPadded(28), true) +
                     "00000000" + hexEncode(p224.y.toPadded(28), true) + "\n");
}

TEST(PrintSM2PrivateKey, PrivateThenPublicSection) {
  const SM2PrivateKey key = SM2PrivateKey::ofScalar(num("01"));
  std::string out;
  printSM2PrivateKey(out, "SM2私钥", privateKeyFacts(key), outputFormOf("raw"));
  // The expected public section comes from printSM2PublicKey itself, so this test pins the title,
  // the order and the private line, and leaves the format of the point to the tests above.
  std::string pub;
  printSM2PublicKey(pub, "SM2私钥 对应公钥", publicKeyFacts(key.publicKey()), outputFormOf("raw"));
  EXPECT_EQ(out, "\n=== SM2私钥 ===\n私钥D (RAW): " + std::string(62, '0') + "01\n" + pub);
}

// The scalar sits in a field as wide as the point's coordinates: 32 bytes,
// or the curve's own when wider.
TEST(PrintSM2PrivateKey, ScalarFieldFollowsTheCurve) {
  // Digits are two per byte: 64 for 32 bytes, 96 for 48 and 132 for 66. The scalar 07 takes the
  // last two, and the others must be zeros.
  for (auto [curve, digits] : {std::pair{Curve::P224, 64}, {Curve::SM2, 64}, {Curve::P384, 96}, {Curve::P521, 132}}) {
    std::string out;
    printSM2PrivateKey(out, "K", privateKeyFacts(privateKeyFromScalar(curve, num("07")).value()), outputFormOf("hex"));
    // The label has multi-byte characters. Both find() and size() count bytes, so the offset must
    // be computed this way and not from the number of characters seen.
    const std::string line = out.substr(out.find("私钥D (HEX): ") + std::string("私钥D (HEX): ").size());
    EXPECT_EQ(line.substr(0, line.find('\n')), std::string(static_cast<size_t>(digits) - 2, '0') + "07");
  }
}

// ---- curve arithmetic: compressed points and multiples ----

struct NamedCurve {
  Curve curve;
  int nid;
};
// Pairs each Curve with OpenSSL's identifier for the same group, so that the tests below can check
// results against OpenSSL's own arithmetic. A new curve needs a row here to be covered by them.
constexpr NamedCurve kNamedCurves[] = {{Curve::P224, NID_secp224r1},
                                       {Curve::P256, NID_X9_62_prime256v1},
                                       {Curve::P384, NID_secp384r1},
                                       {Curve::P521, NID_secp521r1},
                                       {Curve::SM2, NID_sm2}};

// Compressed points from OpenSSL (SEC 1 form) decompress to OpenSSL's point,
// both Y parities among them (k and n - k share X).
TEST(DecompressPoint, OpenSslCompressedPoints) {
  for (const auto& c : kNamedCurves) {
    Owned<EC_GROUP, EC_GROUP_free> group(EC_GROUP_new_by_curve_name(c.nid));
    ASSERT_TRUE(group);
    Owned<BN_CTX, BN_CTX_free> ctx(BN_CTX_new());
    // (n - 7)G is the negative of 7G, with Y equal to p - y. As p is odd, y and p - y differ in
    // parity, so the two multiples bring the same X under both prefixes, 02 and 03.
    BigInt nMinus7 = curveOrder(c.curve);
    BN_sub_word(nMinus7.get(), 7);
    for (const BigInt& k : {BigInt::fromUint64(1), BigInt::fromUint64(7), nMinus7, num("7f8c2dbf3ffb3c99")}) {
      Owned<EC_POINT, EC_POINT_free> point(EC_POINT_new(group.get()));
      ASSERT_EQ(EC_POINT_mul(group.get(), point.get(), k.get(), nullptr, nullptr, ctx.get()), 1);
      std::vector<uint8_t> compressed(1 + coordinateBytes(c.curve));
      // The call returns the number of bytes written, or 0 on failure, so comparing it with the
      // buffer size checks success and length at once.
      ASSERT_EQ(EC_POINT_point2oct(group.get(), point.get(), POINT_CONVERSION_COMPRESSED, compressed.data(),
                                   compressed.size(), ctx.get()),
                compressed.size());
      ECPublicKey expected{c.curve, BigInt(), BigInt()};
      ASSERT_EQ(EC_POINT_get_affine_coordinates(group.get(), point.get(), expected.x.get(), expected.y.get(), ctx.get()),
                1);
      // The prefix byte goes in by itself and the rest is X alone, exactly coordinateBytes long.
      const auto got = decompressPoint(c.curve, compressed[0], Bytes(compressed).subspan(1));
      ASSERT_TRUE(got) << curveOid(c.curve) << " k=" << k.toDecimal();
      EXPECT_EQ(*got, expected) << curveOid(c.curve) << " k=" << k.toDecimal();
    }
  }
}

TEST(DecompressPoint, RefusesWhatIsNoCompressedPoint) {
  for (const auto& c : kNamedCurves) {
    const size_t width = coordinateBytes(c.curve);
    const ECPublicKey g = multiplyBase(c.curve, BigInt::fromUint64(1));
    const std::vector<uint8_t> x = g.x.toPadded(width);
    const uint8_t parity = BN_is_odd(g.y.get()) ? 0x03 : 0x02;
    // The unchanged input has to pass first. Otherwise the refusals below could have a cause other
    // than the one change each case makes.
    ASSERT_TRUE(decompressPoint(c.curve, parity, x));

    Owned<EC_GROUP, EC_GROUP_free> group(EC_GROUP_new_by_curve_name(c.nid));
    BigInt p;
    // The field prime belongs to the group, so it is copied into a BigInt of its own before any
    // arithmetic.
    ASSERT_NE(BN_copy(p.get(), EC_GROUP_get0_field(group.get())), nullptr);
    // The least X that is a point's, and the least that is none's
    // (x^3 + ax + b not a square), as OpenSSL finds them.
    std::optional<uint64_t> withPoint, withoutPoint;
    // Counts up from 0 until one X of each kind is known. About half of all X values have a point,
    // so the search ends after a few steps.
    for (uint64_t candidate = 0; !withPoint || !withoutPoint; ++candidate) {
      Owned<EC_POINT, EC_POINT_free> point(EC_POINT_new(group.get()));
      const bool found = EC_POINT_set_compressed_coordinates(group.get(), point.get(),
                                                             BigInt::fromUint64(candidate).get(), 0, nullptr) == 1;
      if (found && !withPoint) withPoint = candidate;
      if (!found && !withoutPoint) withoutPoint = candidate;
    }
    // Each candidate without a point left an entry in OpenSSL's error queue. Those failures were
    // expected and must not be seen by later calls.
    ERR_clear_error();
    ASSERT_TRUE(decompressPoint(c.curve, 0x02, BigInt::fromUint64(*withPoint).toPadded(width)));
    const std::vector<uint8_t> noPoint = BigInt::fromUint64(*withoutPoint).toPadded(width);
    BigInt pPlus;  // p + an X with a point: the same residue, written above p
    ASSERT_EQ(BN_add(pPlus.get(), p.get(), BigInt::fromUint64(*withPoint).get()), 1);
    // The sum still fits the field width, so the refusal below must come from the range check X <
    // p and not from the length.
    ASSERT_EQ(pPlus.byteLength(), width);
    std::vector<uint8_t> longer = x, shorter = x;
    // A leading zero byte leaves the number unchanged, so this case can be refused for its length
    // alone.
    longer.insert(longer.begin(), 0x00);
    shorter.erase(shorter.begin());
    const struct {
      const char* name;
      uint8_t prefix;
      std::vector<uint8_t> x;
    } cases[] = {
        {"X with no point", 0x02, noPoint},
        {"X with no point, odd", 0x03, noPoint},
        {"X = p", 0x02, p.toPadded(width)},
        {"X = p + an X with a point", 0x02, pPlus.toPadded(width)},
        {"a byte longer", parity, longer},
        {"a byte shorter", parity, shorter},
        {"empty", parity, {}},
        {"prefix 04", 0x04, x},
        {"prefix 00", 0x00, x},
        {"prefix 06 (hybrid)", 0x06, x},
    };
    for (const auto& k : cases) {
      EXPECT_FALSE(decompressPoint(c.curve, k.prefix, k.x)) << curveOid(c.curve) << ": " << k.name;
    }
  }
}

TEST(MultiplyPoint, AgreesWithBaseMultiples) {
  for (const auto& c : kNamedCurves) {
    const ECPublicKey p = multiplyBase(c.curve, BigInt::fromUint64(7));
    const auto product = multiplyPoint(p, BigInt::fromUint64(11));
    ASSERT_TRUE(product);
    // 11 * (7G) = 77G, so the general multiplication has to meet the base-point one.
    EXPECT_EQ(*product, multiplyBase(c.curve, BigInt::fromUint64(77)));
    // k is taken mod n: n + 11 gives the same point, n and 0 give infinity.
    BigInt nPlus11 = curveOrder(c.curve);
    BN_add_word(nPlus11.get(), 11);
    EXPECT_EQ(multiplyPoint(p, nPlus11), product);
    const ECPublicKey infinity{c.curve, BigInt(), BigInt()};
    EXPECT_EQ(multiplyPoint(p, curveOrder(c.curve)), infinity);
    EXPECT_EQ(multiplyPoint(p, BigInt()), infinity);
    ECPublicKey offCurve = p;
    offCurve.y = BigInt::fromUint64(1);
    EXPECT_FALSE(multiplyPoint(offCurve, BigInt::fromUint64(11)));
    // Infinity is a valid result, as the two checks above show, but it is refused as the point to
    // multiply.
    EXPECT_FALSE(multiplyPoint(infinity, BigInt::fromUint64(11)));
  }
}

}  // namespace
