// MD2 (RFC 1319), kept only because old PBES1 key files still use it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/bytes.h"

class Md2 {
 public:
  static constexpr size_t kDigestLength = 16;

  Md2() = default;
  Md2(const Md2&) = delete;
  Md2& operator=(const Md2&) = delete;
  ~Md2();

  void update(Bytes data);
  // Pads, appends the checksum and writes the digest; the object is then
  // reset and may be used for a new message.
  void finish(std::span<uint8_t, kDigestLength> out);

 private:
  void compress(const uint8_t* block);
  void reset();

  std::array<uint8_t, 48> state_{};
  std::array<uint8_t, 16> checksum_{};
  std::array<uint8_t, 16> buffer_{};
  size_t buffered_ = 0;
};
