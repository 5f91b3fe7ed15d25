// The readers and writers of SM2 signatures and ciphertexts in every layout
// (keys/sm2_values.h), values typed as text (keys/sm2_value_text.h), and
// decryption that finds the layout (keys/sm2_decrypt.h): a valid value of
// each kind, then one field broken per row.
#include "keys/sm2_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/sm2.h"
#include "der_build.h"
#include "keys/sm2_decrypt.h"
#include "keys/sm2_value_text.h"
#include "test_util.h"

namespace {

using Buffer = std::vector<uint8_t>;
using namespace build;

// The private scalar of the key that the ciphertext and decryption tests share, 32 bytes in hex.
// sampleKey() takes the result with value() and no check, so a replacement must be a scalar that
// privateKeyFromScalar accepts.
const char* const kSampleD = "ddd93d4fe2fe5b8260345778b54b4935e73a69b95f416172edddcaa06df2c3c9";

ECPrivateKey sampleKey() { return privateKeyFromScalar(Curve::SM2, BigInt::fromUnsigned(unhex(kSampleD))).value(); }

// Pads on the left with zeros to 32 bytes, the fixed width of r, s and the coordinates in the raw
// layouts. It also makes byte 0 the true top byte, which the searches below test with 0x80.
Buffer field(const BigInt& v) { return v.toPadded(32); }
Buffer bytesOf(std::string_view s) { return Buffer(s.begin(), s.end()); }
// Copies a view into a Buffer of its own, so that the parts a reader returns can be compared with
// the expected bytes by content.
Buffer bytesOf(::Bytes b) { return Buffer(b.begin(), b.end()); }

// ---- text ----

TEST(Sm2ValueText, HexThenBase64) {
  // Most rows spell the same two bytes, 30 45, so a 0x prefix, colons, blanks and line ends must
  // leave no trace in the result. In base64, M, E, U are 12, 4, 20, or 001100 000100 010100: the
  // first 16 bits are 30 45 and the last two are dropped. In the URL-safe row, - and _ stand for
  // 62 and 63, which gives fb ff.
  const struct {
    std::string text;
    Buffer bytes;
    ValueEncoding encoding;
  } cases[] = {
      {"3045", {0x30, 0x45}, ValueEncoding::hex},
      {"0x30:45\n", {0x30, 0x45}, ValueEncoding::hex},
      {" 30 45 \r\n", {0x30, 0x45}, ValueEncoding::hex},
      {"MEU=", {0x30, 0x45}, ValueEncoding::base64},
      {"MEU", {0x30, 0x45}, ValueEncoding::base64},  // padding left out
      {"ME\nU=\n", {0x30, 0x45}, ValueEncoding::base64},
      {"-_8=", {0xfb, 0xff}, ValueEncoding::base64},  // the URL-safe alphabet
      {"abcd", {0xab, 0xcd}, ValueEncoding::hex},     // base64 too: hex wins
  };
  for (const auto& c : cases) {
    auto v = decodeValueText(c.text);
    ASSERT_TRUE(v) << c.text << ": " << v.error().message;
    EXPECT_EQ(v->bytes, c.bytes) << c.text;
    EXPECT_EQ(v->encoding, c.encoding) << c.text;
  }
}

TEST(Sm2ValueText, Refusals) {
  // The message tells which step refused the text. A character outside both alphabets is named
  // with its position counted from 1, quoted if printable ASCII and as a hex byte otherwise (0xe7
  // is the first UTF-8 byte of the text). When the characters are acceptable, the count is at
  // fault: a single A carries 6 bits, less than a byte, and AB takes two padding signs, not three.
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"", "值为空"},
      {" \n", "值为空"},
      {"签名", "既不是十六进制也不是 base64 (第 1 个字符 0xe7)"},
      {"MEU=x", "既不是十六进制也不是 base64 (第 5 个字符 'x')"},
      {"ME.U", "既不是十六进制也不是 base64 (第 3 个字符 '.')"},
      {"A", "既不是十六进制也不是 base64 (base64 的字符数或填充不对)"},
      {"AB===", "既不是十六进制也不是 base64 (base64 的字符数或填充不对)"},
  };
  for (const auto& c : cases) {
    auto v = decodeValueText(c.text);
    ASSERT_FALSE(v) << c.text;
    EXPECT_EQ(v.error().message, c.message) << c.text;
    EXPECT_EQ(v.error().kind, ErrorKind::invalidArgument);
  }
}

TEST(Sm2ValueText, AFileIsTextOrRawBytes) {
  auto text = decodeValueFile(bytesOf("3045\n"));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->encoding, ValueEncoding::hex);
  // The first byte, 0x30, is also the ASCII digit 0, but 0x03, 0x02 and 0x01 are neither hex nor
  // base64 characters. The file therefore can't be text and comes back byte for byte as raw.
  const Buffer der = {0x30, 0x03, 0x02, 0x01, 0x01};
  auto raw = decodeValueFile(der);
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->encoding, ValueEncoding::raw);
  EXPECT_EQ(raw->bytes, der);
  // An empty file is refused like empty text, not returned as a raw value of no bytes.
  EXPECT_FALSE(decodeValueFile({}));
}

// ---- signatures ----

struct SignatureParts {
  // The integers next to both encodings of them. The encodings are put together from the DER
  // helpers and not by encodeSm2Signature, so the writer is checked against bytes it didn't make.
  BigInt r, s;
  Buffer der, rs;
};

SignatureParts sampleSignature() {
  const ECPrivateKey key = sampleKey();
  // The digest is fixed at the value 1, and the search for k starts from the same point each time,
  // so every call gives the same signature.
  Sm2Digest e{};
  e[31] = 1;
  // A k whose r has its top bit set (the DER INTEGER then needs its 00).
  for (uint64_t k = 2;; ++k) {
    auto sig = sm2SignDigestWith(key, e, BigInt::fromUint64(k));
    // s must have its top bit clear while r has it set. One INTEGER then needs a leading 00 and
    // the other doesn't, and the DER tests see both cases in one signature.
    if (!sig || (field(sig->r)[0] & 0x80) == 0 || (field(sig->s)[0] & 0x80) != 0) continue;
    return {sig->r, sig->s, seq({unsignedInteger(field(sig->r)), unsignedInteger(field(sig->s))}),
            cat({field(sig->r), field(sig->s)})};
  }
}

TEST(Sm2SignatureValue, ReadsAndWritesBothForms) {
  const SignatureParts p = sampleSignature();
  // Each form is read by detection and then by name, and must give the same r and s.
  for (const auto& [value, form] : {std::pair{p.der, SignatureForm::der}, std::pair{p.rs, SignatureForm::rs}}) {
    auto sig = readSm2Signature(value);
    ASSERT_TRUE(sig) << sig.error().message;
    EXPECT_EQ(sig->form, form);
    EXPECT_EQ(sig->r, p.r);
    EXPECT_EQ(sig->s, p.s);
    EXPECT_TRUE(readSm2SignatureAs(value, form));
    // Neither value can be read the other way. The r||s value starts with r, whose first byte is
    // at least 0x80, while a SEQUENCE starts with 0x30; the DER value is longer than 64 bytes
    // because of its headers.
    EXPECT_FALSE(otherReading(value, form));
  }
  EXPECT_EQ(encodeSm2Signature(p.r, p.s, SignatureForm::der), p.der);
  EXPECT_EQ(encodeSm2Signature(p.r, p.s, SignatureForm::rs), p.rs);
  // Small values: DER short, r || s padded.
  const BigInt one = BigInt::fromUint64(1), big = BigInt::fromUint64(0x80);
  // The INTEGER 1 takes 3 bytes (02 01 01). 0x80 takes 4 (02 02 00 80), since without the 00 its
  // top bit would make it negative. Together that is the 07 in the SEQUENCE header.
  EXPECT_EQ(encodeSm2Signature(one, big, SignatureForm::der), unhex("3007 020101 02020080"));
  EXPECT_EQ(encodeSm2Signature(one, big, SignatureForm::rs), cat({field(one), field(big)}));
}

// 64 bytes that are also a DER SEQUENCE { r, s }: read as DER, r || s the
// other reading.
TEST(Sm2SignatureValue, ValueThatReadsBothWays) {
  // The length 29 is chosen for the total: each INTEGER is 2 + 29 = 31 bytes, two make 62, and the
  // SEQUENCE header brings it to 64, exactly the size of r||s. Other lengths would lose the
  // ambiguity, which the size assertion below guards.
  Buffer r(29, 0x11), s(29, 0x22);
  const Buffer value = seq({tlv(der::kInteger, r), tlv(der::kInteger, s)});
  ASSERT_EQ(value.size(), 64u);
  auto sig = readSm2Signature(value);
  ASSERT_TRUE(sig);
  EXPECT_EQ(sig->form, SignatureForm::der);
  auto other = otherReading(value, SignatureForm::der);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->form, SignatureForm::rs);
  // As r||s, the first half takes in the DER headers: r is 30 3e 02 1d followed by 28 bytes of
  // 0x11. It is still in range, so this reading is valid too.
  EXPECT_EQ(other->r, BigInt::fromUnsigned(::Bytes(value).first(32)));
}

TEST(Sm2SignatureValue, Refusals) {
  const SignatureParts p = sampleSignature();
  // n itself is the smallest value above the permitted range, so the row with s = n pins the upper
  // bound as exclusive.
  const Buffer r = field(p.r), s = field(p.s), n = field(curveOrder(Curve::SM2));
  // The rows go from shape to range. A value that starts with 0x30 gets a DER error, and one that
  // is neither that nor 64 bytes long gets the message naming both forms. The negative row works
  // only because sampleSignature() picks an r with its top bit set; the non-minimal row puts two
  // zeros before that r, where one is required.
  const struct {
    const char* name;
    Buffer value;
    std::string message;
  } cases[] = {
      {"empty", {}, "签名值是 0 字节: 既不是 DER 的 SEQUENCE { r, s }，也不是 64 字节的 r||s"},
      {"63 bytes", Buffer(p.rs.begin(), p.rs.end() - 1), "签名值是 63 字节: 既不是 DER 的 SEQUENCE { r, s }，也不是 64 字节的 r||s"},
      {"a byte after the DER", cat({p.der, {0}}), "签名的 DER 结构有误: asn1: syntax error: trailing data"},
      {"s missing", seq({unsignedInteger(r)}), "签名的 DER 结构有误: asn1: syntax error: integer truncated"},
      {"a third integer", seq({unsignedInteger(r), unsignedInteger(s), integer(1)}), "签名的 DER 结构有误: asn1: syntax error: trailing data"},
      {"r non-minimal", seq({tlv(der::kInteger, cat({{0, 0}, r})), unsignedInteger(s)}),
       "签名的 DER 结构有误: asn1: syntax error: integer not minimally encoded"},
      {"r negative", seq({tlv(der::kInteger, r), unsignedInteger(s)}),
       "签名的 r 不在 [1, n-1] 内 (r 为负数: DER INTEGER 的最高位为 1 而前面没有 00)"},
      {"r = 0 (DER)", seq({integer(0), unsignedInteger(s)}), "签名的 r 不在 [1, n-1] 内 (r = 0)"},
      {"s = n (DER)", seq({unsignedInteger(r), unsignedInteger(n)}), "签名的 s 不在 [1, n-1] 内 (s ≥ n)"},
      {"r = 0 (r||s)", cat({Buffer(32, 0), s}), "签名的 r 不在 [1, n-1] 内 (r = 0)"},
      {"s = 2^256 - 1 (r||s)", cat({r, Buffer(32, 0xff)}), "签名的 s 不在 [1, n-1] 内 (s ≥ n)"},
  };
  for (const auto& c : cases) {
    auto sig = readSm2Signature(c.value);
    ASSERT_FALSE(sig) << c.name;
    EXPECT_EQ(sig.error().message, c.message) << c.name;
  }
  // Naming a form switches detection off: a valid DER signature is refused as r||s by its length,
  // with no fallback to DER.
  auto rs = readSm2SignatureAs(p.der, SignatureForm::rs);
  ASSERT_FALSE(rs);
  EXPECT_EQ(rs.error().message, "r||s 形式的签名是 64 字节，而这是 " + std::to_string(p.der.size()) + " 字节");
}

// ---- ciphertexts ----

struct CipherParts {
  // The parts are kept apart so that each test can join them in any order, or damage one of them,
  // and still know the expected point, hash and plaintext.
  ECPublicKey c1;
  Buffer c3, c2, message;
};

// A ciphertext of the sample key whose C1 x has its top bit set and y not
// (so both irregular INTEGER forms can be written).
CipherParts sampleCipher() {
  const Buffer message = bytesOf("a message from the other side");
  // Encryption picks a fresh random k, so each pass gives a new C1, and about one in four has the
  // wanted shape. Two calls give different ciphertexts, so a test must take all its values from
  // one call.
  while (true) {
    auto sealed = sm2Encrypt(sampleKey().publicKey(), message);
    // The last condition also turns down a y whose first byte is zero. The 32-byte field then has
    // no leading zero of its own, and the 00s a test puts before it are what makes the INTEGER
    // non-minimal.
    if ((field(sealed->c1.x)[0] & 0x80) == 0 || (field(sealed->c1.y)[0] & 0x80) != 0 || field(sealed->c1.y)[0] == 0) continue;
    return {sealed->c1, Buffer(sealed->c3.begin(), sealed->c3.end()), sealed->c2, message};
  }
}

Buffer point04(const ECPublicKey& p) { return uncompressedPoint(p, 32); }
// The ASN.1 form puts the hash C3 before C2, and unsignedInteger supplies the 00 that x needs
// here.
Buffer asn1Of(const CipherParts& c) {
  return seq({unsignedInteger(field(c.c1.x)), unsignedInteger(field(c.c1.y)), octets(c.c3), octets(c.c2)});
}

TEST(Sm2CipherValue, EncodesEveryLayout) {
  const CipherParts c = sampleCipher();
  // The bare form of C1 is the point without its leading 04, so 64 bytes instead of 65.
  const Buffer point = point04(c.c1), xy(point.begin() + 1, point.end());
  // The last argument decides whether a raw layout keeps the 04. SM2Cipher holds x and y as
  // INTEGERs and has no such byte.
  EXPECT_EQ(encodeSm2Cipher(c.c1, c.c3, c.c2, CipherLayout::asn1, true), asn1Of(c));
  EXPECT_EQ(encodeSm2Cipher(c.c1, c.c3, c.c2, CipherLayout::c1c3c2, true), cat({point04(c.c1), c.c3, c.c2}));
  EXPECT_EQ(encodeSm2Cipher(c.c1, c.c3, c.c2, CipherLayout::c1c3c2, false), cat({xy, c.c3, c.c2}));
  EXPECT_EQ(encodeSm2Cipher(c.c1, c.c3, c.c2, CipherLayout::c1c2c3, true), cat({point04(c.c1), c.c2, c.c3}));
  EXPECT_EQ(encodeSm2Cipher(c.c1, c.c3, c.c2, CipherLayout::c1c2c3, false), cat({xy, c.c2, c.c3}));
}

TEST(Sm2CipherValue, ReadsEveryLayoutBack) {
  const CipherParts c = sampleCipher();
  const Buffer point = point04(c.c1);
  // A compressed point is a prefix and x, 33 bytes. The prefix gives the parity of y: an odd last
  // byte gives 2 + 1 = 3, an even one 2.
  const Buffer compressed = cat({{static_cast<uint8_t>(2 + (field(c.c1.y)[31] & 1))}, field(c.c1.x)});
  // The reader is told the order but must find the form of C1 itself. C2 has no length field and
  // gets what is left: 126 bytes less 65 for C1 and 32 for C3 leave 29, the length of the sample
  // message.
  const struct {
    const char* name;
    Buffer value;
    CipherLayout order;
    C1Form form;
  } cases[] = {
      {"C1C3C2", cat({point, c.c3, c.c2}), CipherLayout::c1c3c2, C1Form::uncompressed},
      {"C1C3C2 bare", cat({Buffer(point.begin() + 1, point.end()), c.c3, c.c2}), CipherLayout::c1c3c2, C1Form::bare},
      {"C1C3C2 compressed", cat({compressed, c.c3, c.c2}), CipherLayout::c1c3c2, C1Form::compressed},
      {"C1C2C3", cat({point, c.c2, c.c3}), CipherLayout::c1c2c3, C1Form::uncompressed},
      {"C1C2C3 bare", cat({Buffer(point.begin() + 1, point.end()), c.c2, c.c3}), CipherLayout::c1c2c3, C1Form::bare},
  };
  for (const auto& t : cases) {
    auto v = readSm2CipherRaw(t.value, t.order);
    ASSERT_TRUE(v) << t.name << ": " << v.error().message;
    EXPECT_EQ(v->c1Form, t.form) << t.name;
    EXPECT_EQ(v->c1, c.c1) << t.name;
    EXPECT_EQ(bytesOf(v->c3), c.c3) << t.name;
    EXPECT_EQ(bytesOf(v->c2), c.c2) << t.name;
  }
  const Buffer asn1 = asn1Of(c);
  // The x of the sample carries a 00 because its top bit is set. That is correct DER, so it must
  // pass the strict reading and not be noted as irregular.
  auto strict = readSm2CipherAsn1(asn1, false);
  ASSERT_TRUE(strict) << strict.error().message;
  EXPECT_EQ(strict->c1, c.c1);
  EXPECT_EQ(bytesOf(strict->c2), c.c2);
  EXPECT_EQ(strict->x, IntegerIrregularity::none);
}

// SM2Cipher's INTEGERs as other writers write them: refused strictly, read
// tolerantly with the irregularity noted.
TEST(Sm2CipherValue, TolerantReadingOfTheIntegers) {
  const CipherParts c = sampleCipher();
  const Buffer x = field(c.c1.x), y = field(c.c1.y);
  // One value is read in both modes. The tolerant reading must arrive at the same point as the
  // regular encoding, and must blame only the coordinate that was changed.
  const struct {
    const char* name;
    Buffer value;
    std::string strictMessage;
    IntegerIrregularity xRead, yRead;
  } cases[] = {
      {"x without its 00", seq({tlv(der::kInteger, x), unsignedInteger(y), octets(c.c3), octets(c.c2)}),
       "SM2Cipher 的 x 是负数 (最高位为 1 而前面没有 00)", IntegerIrregularity::unpadded, IntegerIrregularity::none},
      {"y behind a 00", seq({unsignedInteger(x), tlv(der::kInteger, cat({{0}, y})), octets(c.c3), octets(c.c2)}),
       "ASN.1 SM2Cipher 结构有误: asn1: syntax error: integer not minimally encoded", IntegerIrregularity::none,
       IntegerIrregularity::nonMinimal},
      {"y behind two 00s", seq({unsignedInteger(x), tlv(der::kInteger, cat({{0, 0}, y})), octets(c.c3), octets(c.c2)}),
       "ASN.1 SM2Cipher 结构有误: asn1: syntax error: integer not minimally encoded", IntegerIrregularity::none,
       IntegerIrregularity::nonMinimal},
  };
  for (const auto& t : cases) {
    auto strict = readSm2CipherAsn1(t.value, false);
    ASSERT_FALSE(strict) << t.name;
    EXPECT_EQ(strict.error().message, t.strictMessage) << t.name;
    auto tolerant = readSm2CipherAsn1(t.value, true);
    ASSERT_TRUE(tolerant) << t.name << ": " << tolerant.error().message;
    EXPECT_EQ(tolerant->c1, c.c1) << t.name;
    EXPECT_EQ(tolerant->x, t.xRead) << t.name;
    EXPECT_EQ(tolerant->y, t.yRead) << t.name;
  }
}

TEST(Sm2CipherValue, Asn1Refusals) {
  const CipherParts c = sampleCipher();
  const Buffer x = field(c.c1.x), y = field(c.c1.y);
  const Buffer good = asn1Of(c);
  Buffer offY = y;
  // Flipping the lowest bit gives a neighbour of y. For a given x only y and p - y lie on the
  // curve, so the point is off it while its encoding stays well-formed.
  offY[31] ^= 1;
  // The 33-byte x has 01 in front, not 00, so it is a number too large for a coordinate and no
  // mere padding. C3 is tried one byte short and one byte long, as its length must be exactly 32.
  const struct {
    const char* name;
    Buffer value;
    std::string message;  // strict and tolerant alike
  } cases[] = {
      {"a byte after it", cat({good, {0}}), "ASN.1 SM2Cipher 结构有误: asn1: syntax error: trailing data"},
      {"C2 missing", seq({unsignedInteger(x), unsignedInteger(y), octets(c.c3)}),
       "ASN.1 SM2Cipher 结构有误: asn1: syntax error: octet string truncated"},
      {"a fifth field", seq({unsignedInteger(x), unsignedInteger(y), octets(c.c3), octets(c.c2), null()}),
       "ASN.1 SM2Cipher 结构有误: asn1: syntax error: trailing data"},
      {"C1 off the curve", seq({unsignedInteger(x), unsignedInteger(offY), octets(c.c3), octets(c.c2)}),
       "C1 不是 SM2 曲线上的点"},
      {"x of 33 bytes", seq({unsignedInteger(cat({{1}, x})), unsignedInteger(y), octets(c.c3), octets(c.c2)}),
       "SM2Cipher 的 x 超过 32 字节"},
      {"C3 of 31 bytes", seq({unsignedInteger(x), unsignedInteger(y), octets(Buffer(c.c3.begin(), c.c3.end() - 1)), octets(c.c2)}),
       "C3 (hash) 是 31 字节，应为 32 字节"},
      {"C3 of 33 bytes", seq({unsignedInteger(x), unsignedInteger(y), octets(cat({c.c3, {0}})), octets(c.c2)}),
       "C3 (hash) 是 33 字节，应为 32 字节"},
      {"C2 empty", seq({unsignedInteger(x), unsignedInteger(y), octets(c.c3), octets({})}), "C2 (cipherText) 为空"},
  };
  for (const auto& t : cases) {
    // Tolerance covers only how the INTEGERs are written. Structure, field lengths and the curve
    // check must fail with the same message in both modes.
    for (const bool tolerant : {false, true}) {
      auto v = readSm2CipherAsn1(t.value, tolerant);
      ASSERT_FALSE(v) << t.name;
      EXPECT_EQ(v.error().message, t.message) << t.name << (tolerant ? " (tolerant)" : "");
    }
  }
  // An INTEGER without content has no value to recover, so even the tolerant reading refuses it.
  auto empty = readSm2CipherAsn1(seq({tlv(der::kInteger, {}), unsignedInteger(y), octets(c.c3), octets(c.c2)}), true);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().message, "SM2Cipher 的 x 是空的 INTEGER");
}

TEST(Sm2CipherValue, RawRefusals) {
  const CipherParts c = sampleCipher();
  const Buffer point = point04(c.c1);
  Buffer offCurve = point;
  // Byte 0 is the 04, bytes 1 to 32 are x and 33 to 64 are y, so this changes the last byte of y.
  offCurve[64] ^= 1;
  // The sizes follow from the parts: 65 + 20 = 85 is less than the 96 that a bare C1 and C3 need,
  // and 65 + 32 = 97 leaves nothing for C2.
  const struct {
    const char* name;
    Buffer value;
    std::string message;
  } cases[] = {
      {"C1 and part of C3", cat({point, Buffer(c.c3.begin(), c.c3.begin() + 20)}),
       "密文只有 85 字节，短于 C1 和 C3 (C1 为 64 或 65 字节，C3 为 32 字节)"},
      {"C1 and C3 only", cat({point, c.c3}), "C2 为空: 密文只有 C1 和 C3 (97 字节)"},
      {"C1 off the curve", cat({offCurve, c.c3, c.c2}),
       "C1 不是 SM2 曲线上的点 (前 65 字节不是 04||x||y，前 64 字节不是 x||y，也不是压缩的点)"},
      {"empty", {}, "密文只有 0 字节，短于 C1 和 C3 (C1 为 64 或 65 字节，C3 为 32 字节)"},
  };
  for (const auto& t : cases) {
    // C1 comes first in both orders and the total length doesn't depend on the order, so the
    // refusals must be the same for both.
    for (const CipherLayout order : {CipherLayout::c1c3c2, CipherLayout::c1c2c3}) {
      auto v = readSm2CipherRaw(t.value, order);
      ASSERT_FALSE(v) << t.name;
      EXPECT_EQ(v.error().message, t.message) << t.name;
    }
  }
}

// ---- decryption that finds the layout ----

TEST(Sm2Decrypt, FindsEveryLayoutWithOneMultiplication) {
  const CipherParts c = sampleCipher();
  const ECPrivateKey key = sampleKey();
  const Buffer point = point04(c.c1), bare(point.begin() + 1, point.end());
  // Without a given layout, SM2Cipher is tried first, then C1C3C2, then C1C2C3, and the search
  // stops at the first reading that opens. That gives the counts 1, 2 and 3. The unpadded x also
  // counts 2, because the strict reading fails before the tolerant one opens.
  const struct {
    const char* name;
    Buffer value;
    CipherLayout layout;
    size_t tries;  // the readings tried, the one that opened last
  } cases[] = {
      {"SM2Cipher", asn1Of(c), CipherLayout::asn1, 1},
      {"SM2Cipher with x unpadded", seq({tlv(der::kInteger, field(c.c1.x)), unsignedInteger(field(c.c1.y)), octets(c.c3), octets(c.c2)}),
       CipherLayout::asn1, 2},
      {"C1C3C2", cat({point, c.c3, c.c2}), CipherLayout::c1c3c2, 2},
      {"C1C2C3", cat({point, c.c2, c.c3}), CipherLayout::c1c2c3, 3},
      {"C1C3C2 bare", cat({bare, c.c3, c.c2}), CipherLayout::c1c3c2, 2},
      {"C1C2C3 bare", cat({bare, c.c2, c.c3}), CipherLayout::c1c2c3, 3},
  };
  for (const auto& t : cases) {
    const Sm2Decryption d = decryptSm2Value(key, t.value, std::nullopt);
    ASSERT_TRUE(d.value) << t.name;
    EXPECT_EQ(d.value->layout, t.layout) << t.name;
    EXPECT_EQ(Buffer(d.message.begin(), d.message.end()), c.message) << t.name;
    EXPECT_EQ(d.tried.size(), t.tries) << t.name;
    EXPECT_EQ(d.tried.back().outcome, CipherTryOutcome::opened) << t.name;
    // Both raw orders start with the same C1, so the point computed for the first try must serve
    // the second. This matters most in the C1C2C3 rows, where C1C3C2 is tried and fails first.
    EXPECT_EQ(d.sharedSecrets, 1u) << t.name << ": d·C1 once";
    // Given its layout, it opens at once (SM2Cipher: after the strict reading).
    const Sm2Decryption given = decryptSm2Value(key, t.value, t.layout);
    ASSERT_TRUE(given.value) << t.name;
    EXPECT_EQ(given.value->layout, t.layout);
  }
}

TEST(Sm2Decrypt, NoPlaintextWithoutC3) {
  const CipherParts c = sampleCipher();
  const ECPrivateKey other = privateKeyFromScalar(Curve::SM2, BigInt::fromUint64(12345)).value();
  const Buffer value = cat({point04(c.c1), c.c3, c.c2});
  // C3 is a hash over the plaintext and the shared point. Another key gives another point, so both
  // raw orders parse but neither hash matches, whereas SM2Cipher already fails on the structure.
  const Sm2Decryption wrongKey = decryptSm2Value(other, value, std::nullopt);
  EXPECT_FALSE(wrongKey.value);
  // The bytes of a failed try must not reach the caller, who could take them for a plaintext.
  EXPECT_TRUE(wrongKey.message.empty());
  ASSERT_EQ(wrongKey.tried.size(), 3u);  // SM2Cipher, then both orders
  EXPECT_EQ(wrongKey.tried[0].outcome, CipherTryOutcome::malformed);
  EXPECT_EQ(wrongKey.tried[1].outcome, CipherTryOutcome::hashMismatch);
  EXPECT_EQ(wrongKey.tried[2].outcome, CipherTryOutcome::hashMismatch);
  EXPECT_EQ(wrongKey.sharedSecrets, 1u);
  // The other order given: its C3 does not match either.
  const Sm2Decryption otherOrder = decryptSm2Value(sampleKey(), value, CipherLayout::c1c2c3);
  EXPECT_FALSE(otherOrder.value);
  EXPECT_TRUE(otherOrder.message.empty());
  // A given layout is the only one tried, even though the value would open in the other order.
  // Both orders parse, since any 32 bytes can stand as C3; only the hash tells them apart.
  ASSERT_EQ(otherOrder.tried.size(), 1u);
  EXPECT_EQ(otherOrder.tried[0].outcome, CipherTryOutcome::hashMismatch);
}

TEST(Sm2Decrypt, C2PastTheLimitIsNotDecrypted) {
  const CipherParts c = sampleCipher();
  // C2 is one byte over the limit and mere filler. That is enough, because the length is judged
  // before its content matters.
  const Buffer value = cat({point04(c.c1), c.c3, Buffer(kMaxSm2MessageBytes + 1, 0x5a)});
  const Sm2Decryption d = decryptSm2Value(sampleKey(), value, CipherLayout::c1c3c2);
  EXPECT_FALSE(d.value);
  ASSERT_EQ(d.tried.size(), 1u);
  EXPECT_EQ(d.tried[0].outcome, CipherTryOutcome::tooLong);
  // No shared point was computed, so the limit is applied before the curve multiplication and not
  // after it.
  EXPECT_EQ(d.sharedSecrets, 0u);
}

}  // namespace
