// A scalar typed as hex, decoded and multiplied by the SM2 base point. Decoded
// bytes must re-encode to the same digits; the point must be on the curve, or
// the point at infinity exactly when the scalar is a multiple of the order.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "display/keys.h"
#include "fuzz_check.h"
#include "text/hex.h"

namespace {

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  }
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto bytes = hexDecode(text);
  if (!bytes) {
    FUZZ_CHECK(isOneLineMessage(bytes.error().message));
    return 0;
  }
  FUZZ_CHECK(hexEncode(*bytes, false) == lower(text));
  BigInt d = BigInt::fromUnsigned(*bytes);
  ECPublicKey key = multiplyBase(Curve::SM2, d);
  bool infinity = key.x.isZero() && key.y.isZero();
  FUZZ_CHECK(infinity == d.mod(curveOrder(Curve::SM2)).isZero());
  if (!infinity) FUZZ_CHECK(isOnCurve(Curve::SM2, key.x, key.y));
  std::string out;
  printSM2PublicKey(out, "key", publicKeyFacts(key), OutputForm::pem);
  FUZZ_CHECK(infinity == (out.find("-----BEGIN PUBLIC KEY-----") == std::string::npos));
  return 0;
}
