/*
 * Encrypts, pads and hashes byte spans, with OpenSSL behind everything but MD2 and the padding.
 * The cipher functions share one path: encryptor checks the lengths and returns a keyed context
 * with padding off, and a null context becomes nullopt in its caller. CBC and ECB send the data
 * straight through that context, while GCM takes an ECB context and has OpenSSL's GCM code call it
 * one block at a time.
 */
#include "crypto_support.h"

#include <openssl/evp.h>
#include <openssl/modes.h>

#include "crypto/init.h"
#include "crypto/md2.h"
#include "crypto/ossl.h"

namespace {

using Ctx = ossl::CipherCtx;

// An encrypting context without padding.
Ctx encryptor(BlockCipher c, bool cbc, std::span<const uint8_t> key, std::span<const uint8_t> iv) {
  initCrypto();
  const char* name = ossl::cipherName(c, cbc);
  // EVP_EncryptInit_ex2 takes bare pointers without lengths, so both are checked first. The IV
  // counts only for CBC; ECB callers pass an empty one.
  if (name == nullptr || key.size() != keyLength(c) || (cbc && iv.size() != blockSize(c))) return nullptr;
  loadLegacyProvider();  // for DES and RC2
  ossl::Cipher cipher(EVP_CIPHER_fetch(nullptr, name, nullptr));
  Ctx ctx(EVP_CIPHER_CTX_new());
  if (!cipher || !ctx ||
      EVP_EncryptInit_ex2(ctx.get(), cipher.get(), key.data(), cbc ? iv.data() : nullptr, nullptr) != 1) {
    return nullptr;
  }
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  return ctx;
}

std::optional<std::vector<uint8_t>> encrypt(BlockCipher c, bool cbc, std::span<const uint8_t> key,
                                            std::span<const uint8_t> iv, std::span<const uint8_t> data) {
  Ctx ctx = encryptor(c, cbc, key, iv);
  if (!ctx || data.size() % blockSize(c) != 0) return std::nullopt;
  // With padding off, 32 bytes in give n = 32 and f = 0; the resize below drops the spare block.
  std::vector<uint8_t> out(data.size() + blockSize(c));
  int n = 0, f = 0;
  if (EVP_EncryptUpdate(ctx.get(), out.data(), &n, data.data(), static_cast<int>(data.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), out.data() + n, &f) != 1) {
    return std::nullopt;
  }
  out.resize(static_cast<size_t>(n + f));
  return out;
}

// The block function handed to CRYPTO_gcm128_new, where key is really the EVP_CIPHER_CTX. A full
// ECB block comes out at once, so nothing carries over between calls.
void encryptBlock(const unsigned char in[16], unsigned char out[16], const void* key) {
  int n = 0;
  EVP_EncryptUpdate(static_cast<EVP_CIPHER_CTX*>(const_cast<void*>(key)), out, &n, in, 16);
}

}  // namespace

std::optional<std::vector<uint8_t>> cbcEncrypt(BlockCipher c, std::span<const uint8_t> key,
                                               std::span<const uint8_t> iv, std::span<const uint8_t> data) {
  return encrypt(c, true, key, iv, data);
}

std::optional<std::vector<uint8_t>> ecbEncrypt(BlockCipher c, std::span<const uint8_t> key,
                                               std::span<const uint8_t> data) {
  return encrypt(c, false, key, {}, data);
}

std::optional<GcmSealed> gcmEncrypt(BlockCipher c, std::span<const uint8_t> key, std::span<const uint8_t> nonce,
                                    std::span<const uint8_t> plaintext, std::span<const uint8_t> aad) {
  // GCM is defined for 16-byte blocks only, which rules out ciphers such as DES.
  if (blockSize(c) != 16 || nonce.empty()) return std::nullopt;
  Ctx ctx = encryptor(c, false, key, {});
  if (!ctx) return std::nullopt;
  // The GCM state keeps the raw pointer to ctx, so ctx has to outlive it.
  GCM128_CONTEXT* gcm = CRYPTO_gcm128_new(ctx.get(), encryptBlock);
  if (gcm == nullptr) return std::nullopt;
  GcmSealed sealed;
  sealed.ciphertext.resize(plaintext.size());
  static const uint8_t kNone[1] = {0};
  CRYPTO_gcm128_setiv(gcm, nonce.data(), nonce.size());
  const bool ok = (aad.empty() || CRYPTO_gcm128_aad(gcm, aad.data(), aad.size()) == 0) &&
                  CRYPTO_gcm128_encrypt(gcm, plaintext.empty() ? kNone : plaintext.data(),
                                        sealed.ciphertext.empty() ? nullptr : sealed.ciphertext.data(),
                                        plaintext.size()) == 0;
  // Runs even when ok is false, so that the release below is reached on both outcomes.
  CRYPTO_gcm128_tag(gcm, sealed.tag.data(), sealed.tag.size());
  CRYPTO_gcm128_release(gcm);
  if (!ok) return std::nullopt;
  return sealed;
}

std::vector<uint8_t> pkcs7Pad(std::span<const uint8_t> data, size_t blockSize) {
  std::vector<uint8_t> out(data.begin(), data.end());
  // For 16-byte blocks, 13 bytes of data get three bytes of 03, and 16 bytes get a whole extra
  // block of 10 hex.
  const size_t n = blockSize - data.size() % blockSize;
  out.insert(out.end(), n, static_cast<uint8_t>(n));
  return out;
}

std::array<uint8_t, 16> md2(std::span<const uint8_t> data) {
  Md2 h;
  h.update(data);
  std::array<uint8_t, 16> out{};
  h.finish(out);
  return out;
}

std::optional<SecureBytes> digest(HashAlgorithm h, std::span<const uint8_t> data) {
  if (h == HashAlgorithm::md2) {
    auto d = md2(data);
    return SecureBytes(d.begin(), d.end());
  }
  initCrypto();
  EVP_MD* md = EVP_MD_fetch(nullptr, ossl::digestName(h), nullptr);
  if (md == nullptr) return std::nullopt;
  SecureBytes out(static_cast<size_t>(EVP_MD_get_size(md)));
  // An empty span may have a null data pointer; this gives OpenSSL a valid one with length 0.
  static const uint8_t kNone[1] = {0};
  const bool ok = EVP_Digest(data.empty() ? kNone : data.data(), data.size(), out.data(), nullptr, md, nullptr) == 1;
  EVP_MD_free(md);
  if (!ok) return std::nullopt;
  return out;
}
