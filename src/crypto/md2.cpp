/*
 * Computes MD2 digests over a message that may arrive in pieces. update compresses whole 16-byte
 * blocks straight from the input and keeps the remainder in buffer_, so buffered_ is below 16
 * between calls. finish pads that remainder, compresses it and then the checksum, and resets the
 * object for another message.
 */
#include "crypto/md2.h"

#include <algorithm>
#include <cstring>

#include "base/secure_bytes.h"

namespace {

// The permutation of 0..255 built from the digits of pi (RFC 1319, 3.2).
constexpr uint8_t kPiSubst[256] = {
    41,  46,  67,  201, 162, 216, 124, 1,   61,  54,  84,  161, 236, 240, 6,   19,
    98,  167, 5,   243, 192, 199, 115, 140, 152, 147, 43,  217, 188, 76,  130, 202,
    30,  155, 87,  60,  253, 212, 224, 22,  103, 66,  111, 24,  138, 23,  229, 18,
    190, 78,  196, 214, 218, 158, 222, 73,  160, 251, 245, 142, 187, 47,  238, 122,
    169, 104, 121, 145, 21,  178, 7,   63,  148, 194, 16,  137, 11,  34,  95,  33,
    128, 127, 93,  154, 90,  144, 50,  39,  53,  62,  204, 231, 191, 247, 151, 3,
    255, 25,  48,  179, 72,  165, 181, 209, 215, 94,  146, 42,  172, 86,  170, 198,
    79,  184, 56,  210, 150, 164, 125, 182, 118, 252, 107, 226, 156, 116, 4,   241,
    69,  157, 112, 89,  100, 113, 135, 32,  134, 91,  207, 101, 230, 45,  168, 2,
    27,  96,  37,  173, 174, 176, 185, 246, 28,  70,  97,  105, 52,  64,  126, 15,
    85,  71,  163, 35,  221, 81,  175, 58,  195, 92,  249, 206, 186, 197, 234, 38,
    44,  83,  13,  110, 133, 40,  132, 9,   211, 223, 205, 244, 65,  129, 77,  82,
    106, 220, 55,  200, 108, 193, 171, 250, 36,  225, 123, 8,   12,  189, 177, 74,
    120, 136, 149, 139, 227, 99,  232, 109, 233, 203, 213, 254, 59,  0,   29,  57,
    242, 239, 183, 14,  102, 88,  208, 228, 166, 119, 114, 248, 235, 117, 75,  10,
    49,  68,  80,  180, 143, 237, 31,  26,  219, 153, 141, 51,  159, 17,  131, 20,
};

}  // namespace

Md2::~Md2() { reset(); }

// A new message has to start from an all-zero state and checksum, so this wipe also readies the
// object for reuse.
void Md2::reset() {
  secureWipe(state_.data(), state_.size());
  secureWipe(checksum_.data(), checksum_.size());
  secureWipe(buffer_.data(), buffer_.size());
  buffered_ = 0;
}

// One 16-byte block: the checksum update (RFC 1319 3.2) and the 18-round
// mixing of the 48-byte state (3.4).
void Md2::compress(const uint8_t* block) {
  // The chain starts from the checksum byte the previous block left last, which ties each block's
  // checksum to those before it.
  uint8_t last = checksum_[15];
  for (size_t j = 0; j < 16; ++j) {
    checksum_[j] ^= kPiSubst[block[j] ^ last];
    last = checksum_[j];
  }
  for (size_t j = 0; j < 16; ++j) {
    state_[16 + j] = block[j];
    state_[32 + j] = static_cast<uint8_t>(state_[16 + j] ^ state_[j]);
  }
  unsigned t = 0;
  for (unsigned round = 0; round < 18; ++round) {
    for (size_t k = 0; k < 48; ++k) {
      state_[k] ^= kPiSubst[t];
      t = state_[k];
    }
    // The mask keeps t an index into the 256-entry table: t = 250 in round 17 gives 267, which
    // wraps to 11.
    t = (t + round) & 0xff;
  }
}

void Md2::update(Bytes data) {
  // Keeps memcpy from being handed the pointer of an empty span, which may be null.
  if (data.empty()) return;
  size_t i = 0;
  // With 10 bytes buffered and 20 arriving, 6 complete the block and the last 14 become the new
  // remainder.
  if (buffered_ != 0) {
    size_t take = std::min(data.size(), 16 - buffered_);
    std::memcpy(buffer_.data() + buffered_, data.data(), take);
    buffered_ += take;
    i = take;
    if (buffered_ < 16) return;
    compress(buffer_.data());
    buffered_ = 0;
  }
  for (; i + 16 <= data.size(); i += 16) compress(data.data() + i);
  if (i < data.size()) {
    std::memcpy(buffer_.data(), data.data() + i, data.size() - i);
    buffered_ = data.size() - i;
  }
}

void Md2::finish(std::span<uint8_t, kDigestLength> out) {
  // Padding: always 1 to 16 bytes, each holding the pad length.
  const uint8_t pad = static_cast<uint8_t>(16 - buffered_);
  // With 13 bytes buffered this writes three bytes of 3; with none, a whole block of 16s.
  std::memset(buffer_.data() + buffered_, pad, pad);
  compress(buffer_.data());
  // The checksum is a final block; copy it first since compress changes it.
  std::array<uint8_t, 16> sum = checksum_;
  compress(sum.data());
  secureWipe(sum.data(), sum.size());
  // The digest is the first 16 of the 48 state bytes, copied out before reset wipes them.
  std::memcpy(out.data(), state_.data(), kDigestLength);
  reset();
}
