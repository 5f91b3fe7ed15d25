/*
 * Runs block ciphers in CBC, ECB and GCM, and RC4, through OpenSSL. CBC and ECB requests go
 * through cryptBlocks, which checks lengths, gets a keyed context from keyedContext and passes the
 * data through in one update. GCM takes an ECB context from the same helper and uses it one block
 * at a time as its block function. Bad input and an unavailable cipher come back as values, while
 * OpenSSL failing after those checks is raised as an internal failure. Ciphers of the legacy
 * provider trigger its loading on first use.
 */
#include "crypto/ciphers.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/modes.h>
#include <openssl/provider.h>

#include <algorithm>
#include <climits>

#include "base/narrow.h"
#include "crypto/init.h"
#include "crypto/ossl.h"

namespace {

using Cipher = ossl::Cipher;
using CipherCtx = ossl::CipherCtx;
using Gcm = Owned<GCM128_CONTEXT, CRYPTO_gcm128_release>;

enum class Mode { cbc, ecb };

// Triple-DES is absent on purpose: OpenSSL's default provider has it, while single DES and RC2
// live in the legacy one. A cipher added to BlockCipher must be listed here if it does too.
bool needsLegacy(BlockCipher c) {
  return c == BlockCipher::des || c == BlockCipher::rc2_40 || c == BlockCipher::rc2_64 || c == BlockCipher::rc2_128;
}

// GCM is defined over 128-bit blocks, and encryptBlock handles exactly 16 bytes, so the ciphers
// with 8-byte blocks must stay out.
bool isGcmCipher(BlockCipher c) {
  return c == BlockCipher::aes128 || c == BlockCipher::aes192 || c == BlockCipher::aes256 || c == BlockCipher::sm4;
}

// The cipher of that name, from the legacy provider when `legacy`.
CipherResult<Cipher> fetchNamed(const char* name, bool legacy) {
  initCrypto();
  // `legacy` only makes sure the provider is loaded; the fetch below names no provider and
  // searches those available.
  if (legacy && !loadLegacyProvider()) return std::unexpected(CipherFault::unavailable);
  Cipher cipher(EVP_CIPHER_fetch(nullptr, name, nullptr));
  if (!cipher) {
    // The failure is reported by the return value, so OpenSSL's queued errors are dropped lest a
    // later call seem to have caused them.
    ERR_clear_error();
    return std::unexpected(CipherFault::unavailable);
  }
  return cipher;
}

CipherResult<Cipher> fetchCipher(BlockCipher c, Mode m) {
  const char* name = ossl::cipherName(c, m == Mode::cbc);
  // No name means the pair of cipher and mode is unsupported, as with RC2 in ECB, which is the
  // request's fault and not a missing provider.
  if (name == nullptr) return std::unexpected(CipherFault::rejected);
  return fetchNamed(name, needsLegacy(c));
}

// A context keyed for one direction, padding off. The caller has checked the
// key and IV lengths, so OpenSSL refusing them is OpenSSL's fault.
CipherResult<CipherCtx> keyedContext(BlockCipher c, Mode m, bool encrypt, Bytes key, Bytes iv) {
  auto cipher = fetchCipher(c, m);
  if (!cipher) return std::unexpected(cipher.error());
  CipherCtx ctx(ossl::allocated(EVP_CIPHER_CTX_new()));
  ossl::require(EVP_CipherInit_ex2(ctx.get(), cipher->get(), key.data(), m == Mode::cbc ? iv.data() : nullptr,
                                   encrypt ? 1 : 0, nullptr),
                "EVP_CipherInit_ex2");
  // With padding left on, decryption would hold back and strip the last block, and encryption
  // would add one; callers here handle padding themselves.
  ossl::require(EVP_CIPHER_CTX_set_padding(ctx.get(), 0), "EVP_CIPHER_CTX_set_padding");
  return ctx;
}

// Whole blocks through a context, no padding: the caller has checked the
// lengths, so a failure here is OpenSSL's. Out is SecureBytes for plaintext,
// std::vector for ciphertext.
template <class Out>
CipherResult<Out> cryptBlocks(BlockCipher c, Mode m, bool encrypt, Bytes key, Bytes iv, Bytes data) {
  const size_t bs = blockSize(c);
  const auto length = narrowed<int>(data.size());
  // These checks come before the cipher is fetched, so a wrong key length is `rejected` even when
  // the provider is unavailable too. Empty data passes, being zero whole blocks, and gives empty
  // output.
  if (key.size() != keyLength(c) || (m == Mode::cbc && iv.size() != bs) || data.size() % bs != 0 || !length) {
    return std::unexpected(CipherFault::rejected);
  }
  auto ctx = keyedContext(c, m, encrypt, key, iv);
  if (!ctx) return std::unexpected(ctx.error());
  // The extra block is room for what EVP may write beyond the input length, and it keeps
  // out.data() usable when the data is empty.
  Out out(data.size() + bs);
  int n = 0;
  int f = 0;
  ossl::require(EVP_CipherUpdate(ctx->get(), out.data(), &n, ossl::orEmpty(data), *length), "EVP_CipherUpdate");
  ossl::require(EVP_CipherFinal_ex(ctx->get(), out.data() + n, &f), "EVP_CipherFinal_ex");
  // n and f are the counts written by the update and the final call; the spare room is cut off
  // here.
  out.resize(static_cast<size_t>(n + f));
  return out;
}

// GCM runs OpenSSL's generic GCM code (modes.h) over a block function, so
// that SM4 is served as well as AES and the nonce may have any length (the
// EVP GCM ciphers stop at 128-byte nonces and have no SM4).
struct BlockFunction {
  EVP_CIPHER_CTX* ctx = nullptr;
  // Set on failure and not reset by encryptBlock, so one check after the whole run is enough.
  bool failed = false;
};

void encryptBlock(const unsigned char in[16], unsigned char out[16], const void* key) {
  // The callback type takes its key as const void*, but the object behind it is the non-const
  // local of gcmDecrypt, so writing `failed` through the cast is allowed. The callback returns
  // nothing, which leaves this flag as its way to report an error.
  auto* bf = const_cast<BlockFunction*>(static_cast<const BlockFunction*>(key));
  int n = 0;
  if (EVP_EncryptUpdate(bf->ctx, out, &n, in, 16) != 1 || n != 16) bf->failed = true;
}

}  // namespace

size_t blockSize(BlockCipher c) {
  switch (c) {
    case BlockCipher::des:
    case BlockCipher::desEde:
    case BlockCipher::desEde3:
    case BlockCipher::rc2_40:
    case BlockCipher::rc2_64:
    case BlockCipher::rc2_128: return 8;
    // AES and SM4 end up here; a new cipher with another block size needs its own case above.
    default: return 16;
  }
}

size_t keyLength(BlockCipher c) {
  switch (c) {
    case BlockCipher::aes128: return 16;
    case BlockCipher::aes192: return 24;
    case BlockCipher::aes256: return 32;
    case BlockCipher::des: return 8;
    case BlockCipher::desEde: return 16;
    case BlockCipher::desEde3: return 24;
    case BlockCipher::rc2_40: return 5;
    case BlockCipher::rc2_64: return 8;
    case BlockCipher::rc2_128: return 16;
    case BlockCipher::sm4: return 16;
  }
  return 0;
}

bool loadLegacyProvider() {
  // The function-local static runs the lambda once, even with several threads calling, and keeps
  // its result, so a failed load is not retried.
  static const bool loaded = [] {
    initCrypto();
    // The directory OpenSSL was built with; OPENSSL_MODULES is not consulted
    // once a default search path is set.
    const char* dir = OPENSSL_info(OPENSSL_INFO_MODULES_DIR);
    // The last argument, 1, keeps OpenSSL's fallback providers enabled. Without it, loading
    // "legacy" explicitly could stop the default provider from being loaded automatically, and AES
    // with it.
    bool ok = dir != nullptr && OSSL_PROVIDER_set_default_search_path(nullptr, dir) == 1 &&
              OSSL_PROVIDER_try_load(nullptr, "legacy", 1) != nullptr;
    if (!ok) ERR_clear_error();
    return ok;
  }();
  return loaded;
}

CipherResult<SecureBytes> cbcDecrypt(BlockCipher c, Bytes key, Bytes iv,
                                     Bytes data) {
  return cryptBlocks<SecureBytes>(c, Mode::cbc, false, key, iv, data);
}

CipherResult<SecureBytes> ecbDecrypt(BlockCipher c, Bytes key, Bytes data) {
  return cryptBlocks<SecureBytes>(c, Mode::ecb, false, key, {}, data);
}

CipherResult<std::vector<uint8_t>> cbcEncryptPadded(BlockCipher c, Bytes key, Bytes iv, Bytes plaintext) {
  const size_t bs = blockSize(c);
  // The pad is 1 to bs bytes and never 0: with 16-byte blocks, 20 bytes of plaintext get 16 - 4 =
  // 12, and 32 bytes get a full 16.
  const size_t pad = bs - plaintext.size() % bs;
  // Subtracting on the right keeps the test itself from overflowing, and the padded length then
  // fits the int that EVP takes.
  if (plaintext.size() > static_cast<size_t>(INT_MAX) - pad) return std::unexpected(CipherFault::rejected);
  // Every byte starts as the pad value; copying the plaintext over the front leaves just the
  // padding at the end.
  SecureBytes padded(plaintext.size() + pad, static_cast<uint8_t>(pad));
  std::copy(plaintext.begin(), plaintext.end(), padded.begin());
  return cryptBlocks<std::vector<uint8_t>>(c, Mode::cbc, true, key, iv, padded);
}

CipherResult<SecureBytes> rc4(Bytes key, Bytes data) {
  const auto length = narrowed<int>(data.size());
  if (key.empty() || key.size() > kMaxRc4KeyLength || !length) return std::unexpected(CipherFault::rejected);
  auto cipher = fetchNamed("RC4", true);
  if (!cipher) return std::unexpected(cipher.error());
  CipherCtx ctx(ossl::allocated(EVP_CIPHER_CTX_new()));
  // The key length is set before the key: "RC4" takes 16 bytes unless told.
  ossl::require(EVP_CipherInit_ex2(ctx.get(), cipher->get(), nullptr, nullptr, 1, nullptr), "EVP_CipherInit_ex2");
  ossl::require(EVP_CIPHER_CTX_set_key_length(ctx.get(), static_cast<int>(key.size())),
                "EVP_CIPHER_CTX_set_key_length");
  // A null cipher keeps the one already set, and -1 keeps the direction, so this call adds only
  // the key.
  ossl::require(EVP_CipherInit_ex2(ctx.get(), nullptr, key.data(), nullptr, -1, nullptr), "EVP_CipherInit_ex2");
  // A stream cipher gives exactly as many bytes as it takes; the spare byte
  // keeps the output pointer valid for empty data.
  SecureBytes out(data.size() + 1);
  int n = 0;
  int f = 0;
  ossl::require(EVP_CipherUpdate(ctx.get(), out.data(), &n, ossl::orEmpty(data), *length), "EVP_CipherUpdate");
  ossl::require(EVP_CipherFinal_ex(ctx.get(), out.data() + n, &f), "EVP_CipherFinal_ex");
  if (static_cast<size_t>(n + f) != data.size()) throw InternalFailure{"EVP_CipherUpdate"};
  out.resize(data.size());
  return out;
}

CipherResult<SecureBytes> gcmDecrypt(BlockCipher c, Bytes key, Bytes nonce,
                                     Bytes ciphertext, Bytes tag,
                                     Bytes aad) {
  if (!isGcmCipher(c) || key.size() != keyLength(c) || nonce.empty() || tag.size() != kGcmTagLength) {
    return std::unexpected(CipherFault::rejected);
  }
  // GCM uses the block cipher only in its encrypting direction, even to decrypt, hence the `true`;
  // the nonce goes to the GCM code and not to this context.
  auto ctx = keyedContext(c, Mode::ecb, true, key, {});
  if (!ctx) return std::unexpected(ctx.error());
  // CRYPTO_gcm128_new already calls encryptBlock to derive its hash key, so bf must be complete by
  // now. It is declared before gcm, which keeps a pointer to it, so that it is destroyed after it.
  BlockFunction bf{ctx->get(), false};
  Gcm gcm(ossl::allocated(CRYPTO_gcm128_new(&bf, encryptBlock)));
  SecureBytes out(ciphertext.size());
  CRYPTO_gcm128_setiv(gcm.get(), nonce.data(), nonce.size());
  // The order is fixed by GCM: nonce, then additional data, then ciphertext, then the tag
  // comparison.
  const bool ok = (aad.empty() || CRYPTO_gcm128_aad(gcm.get(), aad.data(), aad.size()) == 0) &&
                  CRYPTO_gcm128_decrypt(gcm.get(), ossl::orEmpty(ciphertext), out.empty() ? nullptr : out.data(),
                                        ciphertext.size()) == 0 &&
                  CRYPTO_gcm128_finish(gcm.get(), tag.data(), tag.size()) == 0;
  // Checked before `ok`, because a failed block encryption would also spoil the tag and be
  // mistaken for bad input.
  if (bf.failed) throw InternalFailure{"EVP_EncryptUpdate"};
  if (!ok) return std::unexpected(CipherFault::rejected);  // the tag does not match
  return out;
}

// Sixteen bytes ending in 04 04 04 04 give 12; a block made up wholly of padding gives 0, which is
// a valid empty plaintext.
std::expected<size_t, PaddingFault> pkcs7Unpad(Bytes data, size_t blockSize) {
  if (data.empty() || blockSize == 0 || data.size() % blockSize != 0) {
    return std::unexpected(PaddingFault::notWholeBlocks);
  }
  const size_t n = data.back();
  if (n < 1 || n > blockSize) return std::unexpected(PaddingFault::badLength);
  // The index cannot wrap below zero: the data holds at least one block and n is at most
  // blockSize.
  for (size_t i = data.size() - n; i < data.size(); ++i) {
    if (data[i] != n) return std::unexpected(PaddingFault::inconsistent);
  }
  return data.size() - n;
}

std::expected<SecureBytes, UnpadFault> cbcDecryptUnpadded(BlockCipher c, Bytes key, Bytes iv, Bytes data) {
  using Kind = UnpadFault::Kind;
  // Tested here because cbcDecrypt would accept empty data and would call a partial block
  // `rejected`, not a padding fault.
  if (data.empty() || data.size() % blockSize(c) != 0) return std::unexpected(UnpadFault{Kind::padding});
  auto plain = cbcDecrypt(c, key, iv, data);
  if (!plain) {
    return std::unexpected(UnpadFault{plain.error() == CipherFault::unavailable ? Kind::unavailable : Kind::rejected});
  }
  auto length = pkcs7Unpad(*plain, blockSize(c));
  if (!length) return std::unexpected(UnpadFault{Kind::padding, length.error()});
  plain->resize(*length);
  return std::move(*plain);
}

namespace ossl {

// The names are those EVP_CIPHER_fetch looks up; nullptr marks a pair that fetchCipher turns into
// `rejected`.
const char* cipherName(BlockCipher c, bool cbc) {
  switch (c) {
    case BlockCipher::aes128: return cbc ? "AES-128-CBC" : "AES-128-ECB";
    case BlockCipher::aes192: return cbc ? "AES-192-CBC" : "AES-192-ECB";
    case BlockCipher::aes256: return cbc ? "AES-256-CBC" : "AES-256-ECB";
    case BlockCipher::des: return cbc ? "DES-CBC" : "DES-ECB";
    case BlockCipher::desEde: return cbc ? "DES-EDE-CBC" : "DES-EDE-ECB";
    case BlockCipher::desEde3: return cbc ? "DES-EDE3-CBC" : "DES-EDE3-ECB";
    case BlockCipher::rc2_40: return cbc ? "RC2-40-CBC" : nullptr;
    case BlockCipher::rc2_64: return cbc ? "RC2-64-CBC" : nullptr;
    case BlockCipher::rc2_128: return cbc ? "RC2-CBC" : nullptr;
    case BlockCipher::sm4: return cbc ? "SM4-CBC" : "SM4-ECB";
  }
  return nullptr;
}

}  // namespace ossl
