/*
 * Reads and writes SM2 signatures and ciphertexts in their DER and raw forms. DER readers collect
 * structural faults in one status and look at it after the whole value is read, before any number
 * is interpreted. Signatures then pass a range check on r and s, and a ciphertext's C1 must be a
 * point of the curve. A raw ciphertext does not say how its C1 is written, so the possible
 * readings are gathered first and the remainder is split into C3 and C2 by the requested order.
 */
#include "keys/sm2_values.h"

#include <string>

#include "crypto/signatures.h"
#include "der/reader.h"
#include "der/writer.h"

namespace {

constexpr size_t kHalf = kRawSignatureBytes / 2;

// Why an integer of a signature is no r or s: empty when it lies in [1, n-1].
std::string outOfRange(const BigInt& v, std::string_view name) {
  const std::string head = "签名的 " + std::string(name) + " 不在 [1, n-1] 内 (" + std::string(name);
  // The sign has to be tested before the upper bound: a negative value is below n and would
  // otherwise pass. DER integers are signed, so contents starting with 80 or above read as
  // negative.
  if (v.isNegative()) return head + " 为负数: DER INTEGER 的最高位为 1 而前面没有 00)";
  if (v.isZero()) return head + " = 0)";
  if (!(v < curveOrder(Curve::SM2))) return head + " ≥ n)";
  return {};
}

Result<Sm2SignatureValue> inRange(Sm2SignatureValue v) {
  if (auto why = outOfRange(v.r, "r"); !why.empty()) return fail(std::move(why));
  if (auto why = outOfRange(v.s, "s"); !why.empty()) return fail(std::move(why));
  return v;
}

// The DER SEQUENCE { r INTEGER, s INTEGER }, read whole; the range is not
// checked here.
Result<Sm2SignatureValue> readDer(Bytes value) {
  der::Status status;
  der::Reader outer(value, status);
  der::Reader seq = outer.enter(der::kSequence);
  Sm2SignatureValue v;
  v.form = SignatureForm::der;
  v.r = BigInt::fromSigned(seq.integer());
  v.s = BigInt::fromSigned(seq.integer());
  seq.expectEnd();
  outer.expectEnd();
  if (status.failed()) return fail("签名的 DER 结构有误: " + status.message());
  return v;
}

// The caller must have checked that the value is 64 bytes: on other lengths the two halves would
// overlap or leave a gap.
Sm2SignatureValue readRs(Bytes value) {
  return Sm2SignatureValue{BigInt::fromUnsigned(value.first(kHalf)), BigInt::fromUnsigned(value.last(kHalf)),
                           SignatureForm::rs};
}

Result<Sm2SignatureValue> wrongLength(Bytes value) {
  return fail("签名值是 " + std::to_string(value.size()) + " 字节: 既不是 DER 的 SEQUENCE { r, s }，也不是 64 字节的 r||s");
}

}  // namespace

Result<Sm2SignatureValue> readSm2SignatureAs(Bytes value, SignatureForm form) {
  if (form == SignatureForm::rs) {
    if (value.size() != kRawSignatureBytes) {
      return fail("r||s 形式的签名是 64 字节，而这是 " + std::to_string(value.size()) + " 字节");
    }
    return inRange(readRs(value));
  }
  auto der = readDer(value);
  if (!der) return der;
  return inRange(std::move(*der));
}

Result<Sm2SignatureValue> readSm2Signature(Bytes value) {
  auto der = readDer(value);
  // A value that reads whole as DER is judged as DER alone: if its r or s is out of range, that
  // error is returned and r||s is not tried.
  if (der) return inRange(std::move(*der));
  if (value.size() == kRawSignatureBytes) return inRange(readRs(value));
  // By now the value is neither valid DER nor 64 bytes long. A leading SEQUENCE tag suggests DER
  // was meant, so its parse error says more than the length would.
  if (!value.empty() && value[0] == der::kSequence) return der;
  return wrongLength(value);
}

// Both readings can hold only for 64 bytes that are also a whole DER SEQUENCE, for example 30 3E
// followed by two INTEGERs whose contents total 58 bytes: 2 + 2 + 2 + 58 = 64.
std::optional<Sm2SignatureValue> otherReading(Bytes value, SignatureForm form) {
  auto other = readSm2SignatureAs(value, form == SignatureForm::der ? SignatureForm::rs : SignatureForm::der);
  if (!other) return std::nullopt;
  return std::move(*other);
}

std::vector<uint8_t> encodeSm2Signature(const BigInt& r, const BigInt& s, SignatureForm form) {
  if (form == SignatureForm::rs) {
    // Fixed width keeps the border between r and s at byte 32; r = 1 is written as 31 zero bytes
    // and 01.
    std::vector<uint8_t> out = r.toPadded(kHalf);
    const std::vector<uint8_t> sBytes = s.toPadded(kHalf);
    out.insert(out.end(), sBytes.begin(), sBytes.end());
    return out;
  }
  return encodeEcSignature(r, s);
}

// ---- ciphertexts ----

namespace {

constexpr size_t kCoordinateBytes = 32;

std::string byteCount(size_t n) { return std::to_string(n) + " 字节"; }

// C3 and C2 of a ciphertext: 32 bytes, and not empty.
Result<void> checkParts(Bytes c3, Bytes c2, std::string_view c3Name, std::string_view c2Name) {
  if (c3.size() != kSm2C3Bytes) {
    return fail(std::string(c3Name) + " 是 " + byteCount(c3.size()) + "，应为 32 字节");
  }
  if (c2.empty()) return fail(std::string(c2Name) + " 为空");
  return {};
}

// A coordinate of SM2Cipher read tolerantly: its contents as an unsigned
// magnitude, and how they differ from DER's.
struct LooseCoordinate {
  BigInt value;
  IntegerIrregularity irregularity = IntegerIrregularity::none;
};

Result<LooseCoordinate> looseCoordinate(Bytes content, std::string_view name) {
  if (content.empty()) return fail("SM2Cipher 的 " + std::string(name) + " 是空的 INTEGER");
  LooseCoordinate c;
  // Contents 9A... lack the 00 that DER puts before a set top bit (unpadded), 00 12 has a 00 it
  // does not need (nonMinimal), and 00 9A is regular.
  if ((content[0] & 0x80) != 0) {
    c.irregularity = IntegerIrregularity::unpadded;
  } else if (content.size() > 1 && content[0] == 0x00 && (content[1] & 0x80) == 0) {
    c.irregularity = IntegerIrregularity::nonMinimal;
  }
  size_t zeros = 0;
  while (zeros < content.size() && content[zeros] == 0x00) ++zeros;
  // Leading zeros do not count towards the limit, so 00 and 32 further bytes pass, while 33 bytes
  // starting with a nonzero one fail.
  if (content.size() - zeros > kCoordinateBytes) return fail("SM2Cipher 的 " + std::string(name) + " 超过 32 字节");
  c.value = BigInt::fromUnsigned(content.subspan(zeros));
  return c;
}

std::unexpected<Error> notOnCurve() { return fail("C1 不是 SM2 曲线上的点"); }

}  // namespace

Result<Sm2CipherValue> readSm2CipherAsn1(Bytes value, bool tolerant) {
  der::Status status;
  der::Reader outer(value, status);
  der::Reader seq = outer.enter(der::kSequence);
  Bytes x, y;
  // The tolerant branch takes the raw contents of each INTEGER, leaving their form to
  // looseCoordinate. The rest of the structure is held to the same rules in both modes.
  if (tolerant) {
    x = seq.element(der::kInteger).content;
    y = seq.element(der::kInteger).content;
  } else {
    x = seq.integer();
    y = seq.integer();
  }
  Sm2CipherValue v;
  v.layout = CipherLayout::asn1;
  v.c3 = seq.octetString();
  v.c2 = seq.octetString();
  seq.expectEnd();
  outer.expectEnd();
  if (status.failed()) return fail("ASN.1 SM2Cipher 结构有误: " + status.message());
  v.c1.curve = Curve::SM2;
  if (tolerant) {
    auto lx = looseCoordinate(x, "x");
    if (!lx) return fail(std::move(lx.error()));
    auto ly = looseCoordinate(y, "y");
    if (!ly) return fail(std::move(ly.error()));
    v.c1.x = std::move(lx->value);
    v.c1.y = std::move(ly->value);
    v.x = lx->irregularity;
    v.y = ly->irregularity;
  } else {
    v.c1.x = BigInt::fromSigned(x);
    v.c1.y = BigInt::fromSigned(y);
    for (const auto& [c, name] : {std::pair{&v.c1.x, "x"}, std::pair{&v.c1.y, "y"}}) {
      if (c->isNegative()) return fail("SM2Cipher 的 " + std::string(name) + " 是负数 (最高位为 1 而前面没有 00)");
      if (c->byteLength() > kCoordinateBytes) return fail("SM2Cipher 的 " + std::string(name) + " 超过 32 字节");
    }
  }
  // Both modes meet here, so a coordinate pair read tolerantly must still be a point of the curve
  // before it is returned.
  if (!isOnCurve(Curve::SM2, v.c1.x, v.c1.y)) return notOnCurve();
  if (auto ok = checkParts(v.c3, v.c2, "C3 (hash)", "C2 (cipherText)"); !ok) return fail(std::move(ok.error()));
  return v;
}

// The lengths are 65, 64 and 33 bytes; callers use them both to cut out C1 and to find where C3 or
// C2 begins.
size_t c1Bytes(C1Form form) {
  switch (form) {
    case C1Form::uncompressed: return 1 + 2 * kCoordinateBytes;
    case C1Form::bare: return 2 * kCoordinateBytes;
    case C1Form::compressed: return 1 + kCoordinateBytes;
  }
  return 0;
}

// More than one reading can come back, because the bare form has no marker byte: a value starting
// with 04 is also tried as x||y. The order matters to readSm2CipherRaw, which takes the first.
std::vector<std::pair<C1Form, ECPublicKey>> rawC1Readings(Bytes value) {
  std::vector<std::pair<C1Form, ECPublicKey>> out;
  const auto add = [&](C1Form form, std::optional<ECPublicKey> point) {
    if (point) out.emplace_back(form, std::move(*point));
  };
  if (value.size() >= c1Bytes(C1Form::uncompressed) && value[0] == 0x04) {
    add(C1Form::uncompressed, decodePoint(Curve::SM2, value.first(c1Bytes(C1Form::uncompressed))));
  }
  if (value.size() >= c1Bytes(C1Form::bare)) add(C1Form::bare, decodeBarePoint(Curve::SM2, value.first(c1Bytes(C1Form::bare))));
  if (value.size() >= c1Bytes(C1Form::compressed) && (value[0] == 0x02 || value[0] == 0x03)) {
    add(C1Form::compressed, decodePoint(Curve::SM2, value.first(c1Bytes(C1Form::compressed))));
  }
  return out;
}

// The value must be longer than C1 and C3 together, which the callers check first; a shorter
// remainder would make the subtraction below wrap around. With 102 bytes and an uncompressed C1,
// 37 remain: 32 for C3 and 5 for C2.
Sm2CipherValue rawCipherValue(Bytes value, CipherLayout order, C1Form form, const ECPublicKey& c1) {
  Sm2CipherValue v;
  v.layout = order;
  v.c1Form = form;
  v.c1 = c1;
  const Bytes rest = value.subspan(c1Bytes(form));
  if (order == CipherLayout::c1c2c3) {
    v.c2 = rest.first(rest.size() - kSm2C3Bytes);
    v.c3 = rest.last(kSm2C3Bytes);
  } else {
    v.c3 = rest.first(kSm2C3Bytes);
    v.c2 = rest.subspan(kSm2C3Bytes);
  }
  return v;
}

Result<Sm2CipherValue> readSm2CipherRaw(Bytes value, CipherLayout order) {
  const auto readings = rawC1Readings(value);
  if (readings.empty()) {
    // 97 bytes, 65 + 32, is the limit here. With no readable C1, a shorter value is reported as
    // too short and a longer one as having no valid point.
    if (value.size() < c1Bytes(C1Form::uncompressed) + kSm2C3Bytes) {
      return fail("密文只有 " + byteCount(value.size()) + "，短于 C1 和 C3 (C1 为 64 或 65 字节，C3 为 32 字节)");
    }
    return fail("C1 不是 SM2 曲线上的点 (前 65 字节不是 04||x||y，前 64 字节不是 x||y，也不是压缩的点)");
  }
  // Without a key the readings cannot be told apart by C3, so the first one decides, and the
  // length is checked again for its form.
  const auto& [form, c1] = readings.front();
  const size_t head = c1Bytes(form) + kSm2C3Bytes;
  if (value.size() < head) {
    return fail("密文只有 " + byteCount(value.size()) + "，短于 C1 和 C3 (C1 为 64 或 65 字节，C3 为 32 字节)");
  }
  if (value.size() == head) return fail("C2 为空: 密文只有 C1 和 C3 (" + byteCount(value.size()) + ")");
  return rawCipherValue(value, order, form, c1);
}

// The prefix flag matters to the raw layouts alone; it keeps or drops the leading 04 of C1. In the
// ASN.1 layout the coordinates are separate INTEGERs and the flag is ignored.
std::vector<uint8_t> encodeSm2Cipher(const ECPublicKey& c1, Bytes c3, Bytes c2, CipherLayout layout, bool prefix) {
  if (layout == CipherLayout::asn1) {
    der::Writer w;
    w.addConstructed(der::kSequence, [&](der::Writer& seq) {
      seq.addUnsignedInteger(c1.x.toPadded(0));
      seq.addUnsignedInteger(c1.y.toPadded(0));
      seq.add(der::kOctetString, c3);
      seq.add(der::kOctetString, c2);
    });
    return w.take();
  }
  std::vector<uint8_t> out = uncompressedPoint(c1, kCoordinateBytes);
  if (!prefix) out.erase(out.begin());
  const Bytes first = layout == CipherLayout::c1c3c2 ? c3 : c2;
  const Bytes second = layout == CipherLayout::c1c3c2 ? c2 : c3;
  out.insert(out.end(), first.begin(), first.end());
  out.insert(out.end(), second.begin(), second.end());
  return out;
}
