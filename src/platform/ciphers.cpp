/*
 * Decrypts SM4-CBC through OpenSSL's EVP interface, giving nullopt for wrong sizes or a failed
 * call; CipherCtxFree releases the context on each return.
 */
#include "platform/ciphers.h"

#include <openssl/evp.h>

#include <memory>

#include "platform/crypto_init.h"

namespace {
struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
}  // namespace

std::optional<SecureBytes> sm4CbcDecrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv,
                                         std::span<const uint8_t> data) {
  if (key.size() != 16 || iv.size() != 16 || data.size() % 16 != 0) return std::nullopt;
  initCrypto();
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_sm4_cbc(), nullptr, key.data(), iv.data()) != 1) return std::nullopt;
  // Left on, padding would be checked and stripped by the final call, which fails when the last
  // block holds none.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  // One spare block for the decryptor, trimmed below to the bytes really written.
  SecureBytes out(data.size() + 16);
  int n = 0, m = 0;
  if (EVP_DecryptUpdate(ctx.get(), out.data(), &n, data.data(), static_cast<int>(data.size())) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), out.data() + n, &m) != 1) {
    return std::nullopt;
  }
  out.resize(static_cast<size_t>(n + m));
  return out;
}
