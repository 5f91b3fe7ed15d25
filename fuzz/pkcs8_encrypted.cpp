// Decrypting an EncryptedPrivateKeyInfo with a fixed password in both
// readings, then reading what comes out. This build lowers the
// key-derivation bounds so that each input runs in milliseconds; the readers
// and their checks are the shipped ones.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "fuzz_check.h"
#include "keys/key_file.h"
#include "keys/pkcs8_decrypt.h"

namespace {

// The key inside, read as the commands read it.
void checkPlaintext(const SecureBytes& plain, size_t size) {
  FUZZ_CHECK(plain.size() < size);  // the plaintext is never longer than the ciphertext
  auto key = readPrivateKeyInfo(std::span<const uint8_t>(plain.data(), plain.size()));
  if (!key) FUZZ_CHECK(isOneLineMessage(key.error().message));
}

}  // namespace

// Both readings: key-privkey's (decryptPrivateKeyInfo) and the newer
// commands' (openEncryptedPrivateKeyInfo). They differ only where the newer
// one takes the PKCS#12 schemes, which key-privkey refuses, and refuses an
// iteration count below 1, which key-privkey runs once; where both open the
// file they give the same plaintext.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr std::string_view kPassword = "739058";
  const std::span<const uint8_t> input(data, size);
  auto plain = decryptPrivateKeyInfo(input, asBytes(kPassword));
  auto newer = openEncryptedPrivateKeyInfo(input, kPassword);
  if (plain) checkPlaintext(*plain, size);
  if (newer) checkPlaintext(*newer, size);
  if (!plain) FUZZ_CHECK(isOneLineMessage(plain.error().message));
  if (!newer) FUZZ_CHECK(isOneLineMessage(newer.error().message));
  if (plain && newer) {
    FUZZ_CHECK(std::ranges::equal(*plain, *newer));
  } else if (plain) {
    FUZZ_CHECK(newer.error().message.starts_with("pbes: 迭代次数必须为正数 ("));
  } else if (newer) {
    FUZZ_CHECK(plain.error().message == "pkcs8: only part of PBES1/PBES2 supported");
  }
  return 0;
}
