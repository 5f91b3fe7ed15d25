// Arbitrary-precision integers (RAII over OpenSSL's BIGNUM).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.h"

struct bignum_st;

class BigInt {
 public:
  BigInt();  // zero
  ~BigInt();
  BigInt(const BigInt& other);
  BigInt(BigInt&& other) noexcept;
  BigInt& operator=(const BigInt& other);
  BigInt& operator=(BigInt&& other) noexcept;

  // Unsigned big-endian magnitude; leading zero bytes are allowed.
  static BigInt fromUnsigned(Bytes bigEndian);
  // Two's-complement big-endian, as a DER INTEGER holds it (empty gives 0).
  static BigInt fromSigned(Bytes twosComplement);
  static BigInt fromUint64(uint64_t value);

  bool isZero() const;
  bool isNegative() const;
  int bitLength() const;     // of the magnitude
  size_t byteLength() const; // of the magnitude; 0 for zero

  // Magnitude left-padded with zeros to at least `width` bytes; never truncated.
  std::vector<uint8_t> toPadded(size_t width) const;
  std::string toDecimal() const;

  // Non-negative remainder modulo a positive m.
  BigInt mod(const BigInt& m) const;

  // Wipes the value when it is destroyed (for secrets).
  void markSecret();

  friend int compare(const BigInt& a, const BigInt& b);
  friend bool operator==(const BigInt& a, const BigInt& b) { return compare(a, b) == 0; }
  friend bool operator<(const BigInt& a, const BigInt& b) { return compare(a, b) < 0; }

  const bignum_st* get() const { return bn_; }
  bignum_st* get() { return bn_; }

 private:
  bignum_st* bn_;
  bool secret_ = false;
};
