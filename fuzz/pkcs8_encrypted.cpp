// Decrypting an EncryptedPrivateKeyInfo with a fixed password, then reading
// what comes out. This build lowers the key-derivation bounds so that each
// input runs in milliseconds; the readers and their checks are the shipped ones.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "fuzz_check.h"
#include "keys/key_file.h"
#include "keys/pkcs8_decrypt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr std::string_view kPassword = "739058";
  auto plain = decryptPrivateKeyInfo(std::span(data, size),
                                     std::span(reinterpret_cast<const uint8_t*>(kPassword.data()), kPassword.size()));
  if (!plain) {
    FUZZ_CHECK(isOneLineMessage(plain.error().message));
    return 0;
  }
  FUZZ_CHECK(plain->size() < size);  // the plaintext is never longer than the ciphertext
  auto key = readPrivateKeyInfo(std::span<const uint8_t>(plain->data(), plain->size()));
  if (!key) FUZZ_CHECK(isOneLineMessage(key.error().message));
  return 0;
}
