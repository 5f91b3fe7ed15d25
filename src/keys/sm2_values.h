// SM2 signatures and ciphertexts as systems exchange them (the layouts of
// GB/T 32918 and GM/T 0009 and the ones libraries write besides): readers
// that tell what a value is, and writers of every form.
//
// Signatures: the DER SM2Signature of GM/T 0009 (SEQUENCE { r INTEGER, s
// INTEGER }), or 64 bytes r || s.
// Ciphertexts: the ASN.1 SM2Cipher of GM/T 0009 (SEQUENCE { x INTEGER, y
// INTEGER, hash OCTET STRING, cipherText OCTET STRING }), or the raw
// concatenations C1 || C3 || C2 (GB/T 32918.4-2016) and C1 || C2 || C3 (the
// 2010 order), with C1 as 04 || x || y, as x || y without its 04, or
// compressed (02 / 03 || x).
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "crypto/bigint.h"
#include "crypto/curves.h"

enum class SignatureForm { der, rs };

// The raw form's length: r and s, 32 bytes each, left-padded with zeros.
inline constexpr size_t kRawSignatureBytes = 64;

struct Sm2SignatureValue {
  BigInt r;
  BigInt s;
  SignatureForm form = SignatureForm::der;
};

// A signature value by its content: the DER SEQUENCE { r INTEGER, s INTEGER }
// read whole, else 64 bytes r || s; r and s must lie in [1, n-1]. Errors
// (kind malformed), one line each: "签名的 DER 结构有误: <reader's words>" (a value
// led by 30 that is not 64 bytes), "签名值是 N 字节: 既不是 DER 的 SEQUENCE { r, s }，也不是
// 64 字节的 r||s", "签名的 r 不在 [1, n-1] 内 (r = 0)" (", r ≥ n", ", r 为负数: DER
// INTEGER 的最高位为 1 而前面没有 00"), the same for s.
Result<Sm2SignatureValue> readSm2Signature(Bytes value);

// The value read in one form only: the errors of that form.
Result<Sm2SignatureValue> readSm2SignatureAs(Bytes value, SignatureForm form);

// The value read in the form it is not in, when it reads that way too (64
// bytes that are also a DER SEQUENCE { r, s }); nullopt otherwise.
std::optional<Sm2SignatureValue> otherReading(Bytes value, SignatureForm form);

// The value of (r, s) in a form: DER with minimal INTEGERs, or r || s with 32
// bytes each. r and s are in [1, n-1].
std::vector<uint8_t> encodeSm2Signature(const BigInt& r, const BigInt& s, SignatureForm form);

// ---- ciphertexts ----

enum class CipherLayout { asn1, c1c3c2, c1c2c3 };

// How a raw layout wrote C1.
enum class C1Form {
  uncompressed,  // 04 || x || y, 65 bytes
  bare,          // x || y, 64 bytes: the 04 left out
  compressed,    // 02 / 03 || x, 33 bytes
};

// How an SM2Cipher coordinate was written where DER wants another encoding
// (a tolerant reading takes them: some writers copy 32-byte fields into the
// INTEGERs as they are, or leave out the 00 a set top bit needs).
enum class IntegerIrregularity {
  none,
  unpadded,    // top bit set without the 00 in front: a negative INTEGER to DER
  nonMinimal,  // zero octets in front that DER does not allow (such as a fixed 32-byte field)
};

inline constexpr size_t kSm2C3Bytes = 32;

// A ciphertext's parts. The views point into the value read.
struct Sm2CipherValue {
  CipherLayout layout = CipherLayout::asn1;
  C1Form c1Form = C1Form::uncompressed;  // the raw layouts' C1 (SM2Cipher: its coordinates)
  ECPublicKey c1;                        // a point of the SM2 curve
  Bytes c3;                              // 32 bytes
  Bytes c2;                              // at least 1 byte
  IntegerIrregularity x = IntegerIrregularity::none;  // SM2Cipher read tolerantly: x and y as written
  IntegerIrregularity y = IntegerIrregularity::none;
};

// The ASN.1 SM2Cipher, read whole: strictly as DER, or tolerantly (x and y
// as unsigned magnitudes of at most 32 bytes, with zero octets in front or a
// top bit set without its 00, each irregularity noted). C1 must lie on the
// curve, C3 be 32 bytes, C2 not empty. Errors (kind malformed), one line:
// "ASN.1 SM2Cipher 结构有误: <reader's words>", "SM2Cipher 的 x 是负数 (最高位为 1
// 而前面没有 00)", "SM2Cipher 的 x 超过 32 字节", "C1 不是 SM2 曲线上的点", "C3 (hash)
// 是 N 字节，应为 32 字节", "C2 (cipherText) 为空".
Result<Sm2CipherValue> readSm2CipherAsn1(Bytes value, bool tolerant);

// A raw ciphertext in the order given (c1c3c2 or c1c2c3): C1 in the first
// of its forms whose point lies on the curve (04 || x || y, then x || y, then
// 02 / 03 || x). Errors: "密文只有 N 字节，短于 C1 和 C3 (C1 为 64 或 65 字节，C3 为 32
// 字节)", "C1 不是 SM2 曲线上的点 (前 65 字节不是 04||x||y，前 64 字节不是 x||y，也不是
// 压缩的点)", "C2 为空: 密文只有 C1 和 C3 (N 字节)".
Result<Sm2CipherValue> readSm2CipherRaw(Bytes value, CipherLayout order);

// Every reading of a raw value's C1 whose point lies on the curve, in the
// order 04 || x || y, x || y, 02 / 03 || x (random bytes give at most one; a
// real C1 of one form rarely reads as another too).
std::vector<std::pair<C1Form, ECPublicKey>> rawC1Readings(Bytes value);

// Bytes C1 takes in a form.
size_t c1Bytes(C1Form form);

// The raw value of parts in `order` with C1 of `form` after C1 (a point of
// the curve).
Sm2CipherValue rawCipherValue(Bytes value, CipherLayout order, C1Form form, const ECPublicKey& c1);

// A ciphertext of C1, C3 and C2 in a layout: SM2Cipher in DER with minimal
// INTEGERs, or raw with C1 as 04 || x || y (`prefix`) or x || y.
std::vector<uint8_t> encodeSm2Cipher(const ECPublicKey& c1, Bytes c3, Bytes c2, CipherLayout layout, bool prefix);
