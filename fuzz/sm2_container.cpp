// Opening a .sm2 container file with a fixed password: the file's form (PEM,
// base64 text or DER), then the container. A container that opens must hold a
// key whose public point is the certificate's, computed afresh here.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "fuzz_check.h"
#include "keys/sm2_container.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr std::string_view kPassword = "739058";
  auto container = openSM2Container(std::span(reinterpret_cast<const uint8_t*>(kPassword.data()), kPassword.size()),
                                    containerBytes(SecureBytes(data, data + size)));
  if (!container) {
    FUZZ_CHECK(isOneLineMessage(container.error().message));
    return 0;
  }
  const auto* certKey = std::get_if<ECPublicKey>(&container->certificate.publicKey);
  FUZZ_CHECK(certKey != nullptr);
  FUZZ_CHECK(multiplyBase(Curve::SM2, container->key.d()) == *certKey);
  FUZZ_CHECK(container->key.publicKey() == *certKey);
  return 0;
}
