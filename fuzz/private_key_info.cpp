// Reading a plain PKCS#8 PrivateKeyInfo. An elliptic-curve key that reads must
// carry the public point of its own scalar, on its own curve, and export to
// every form and back to itself.
#include <cstddef>
#include <cstdint>
#include <span>

#include "export_check.h"
#include "fuzz_check.h"
#include "keys/key_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto key = readPrivateKeyInfo(std::span(data, size));
  if (!key) {
    FUZZ_CHECK(isOneLineMessage(key.error().message));
    return 0;
  }
  bool isEC = key->kind == PrivateKeyKind::SM2 || key->kind == PrivateKeyKind::EC;
  FUZZ_CHECK(isEC == key->ec.has_value());
  if (isEC) {
    FUZZ_CHECK((key->kind == PrivateKeyKind::SM2) == (key->ec->curve() == Curve::SM2));
    checkExportsRoundTrip(*key->ec);
  }
  return 0;
}
