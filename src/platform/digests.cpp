/*
 * Computes SM3 in one OpenSSL call; a failure there is thrown as std::bad_alloc, never returned as
 * a zero digest.
 */
#include "platform/digests.h"

#include <openssl/evp.h>

#include <new>

#include "platform/crypto_init.h"

std::array<uint8_t, 32> sm3(std::span<const uint8_t> data) {
  initCrypto();
  std::array<uint8_t, 32> out{};
  unsigned int len = 0;
  if (EVP_Digest(data.data(), data.size(), out.data(), &len, EVP_sm3(), nullptr) != 1 || len != 32) {
    throw std::bad_alloc();
  }
  return out;
}
