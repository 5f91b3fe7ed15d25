/*
 * Derives keys from passwords in three ways: pbkdf1 rehashes a single value through Hasher, pbkdf2
 * leaves the whole computation to OpenSSL's KDF, and pbkdf2OneIteration assembles HMAC from copied
 * digest contexts. Each refuses unsupported requests with nullopt before doing any hashing; after
 * that, failures are thrown. Keys, pads and chaining values are held in SecureBytes because they
 * depend on the password.
 */
#include "crypto/pbkdf.h"

#include <openssl/core_names.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <algorithm>

#include "crypto/init.h"
#include "crypto/md2.h"
#include "crypto/ossl.h"

namespace {

// Repeated hashing with one fetched algorithm and one context.
class Hasher {
 public:
  explicit Hasher(HashAlgorithm h) : alg_(h) {
    // For MD2, md_ and ctx_ stay null, so hash() must branch to md2_ before touching them.
    if (h == HashAlgorithm::md2) return;
    md_ = ossl::fetchDigest(h);
    ctx_.reset(ossl::allocated(EVP_MD_CTX_new()));
  }

  // H(a || b) into out (digestLength bytes).
  void hash(Bytes a, Bytes b, uint8_t* out) {
    if (alg_ == HashAlgorithm::md2) {
      md2_.update(a);
      md2_.update(b);
      // finish also resets md2_, which leaves it ready for the next call.
      md2_.finish(std::span<uint8_t, Md2::kDigestLength>(out, Md2::kDigestLength));
      return;
    }
    unsigned int len = 0;
    // Initialising again restarts the same context, so a long iteration count costs no allocation
    // per hash.
    ossl::require(EVP_DigestInit_ex2(ctx_.get(), md_.get(), nullptr), "EVP_DigestInit_ex2");
    ossl::require(EVP_DigestUpdate(ctx_.get(), ossl::orEmpty(a), a.size()), "EVP_DigestUpdate");
    ossl::require(EVP_DigestUpdate(ctx_.get(), ossl::orEmpty(b), b.size()), "EVP_DigestUpdate");
    ossl::require(EVP_DigestFinal_ex(ctx_.get(), out, &len), "EVP_DigestFinal_ex");
  }

 private:
  HashAlgorithm alg_;
  ossl::Md md_;
  ossl::MdCtx ctx_;
  Md2 md2_;
};

}  // namespace

std::optional<SecureBytes> pbkdf1(HashAlgorithm h, Bytes password, Bytes salt,
                                  uint64_t iterations, size_t keyLength) {
  const size_t len = digestLength(h);
  // The result is a prefix of one hash: SHA-1 can give 20 bytes, so a request for 24 is refused.
  if (keyLength > len) return std::nullopt;
  Hasher hasher(h);
  SecureBytes t(len);
  SecureBytes next(len);
  hasher.hash(password, salt, t.data());
  // The hash above counts as the first, so 3 iterations run this loop twice, and 0 or 1 not at
  // all.
  for (uint64_t i = 1; i < iterations; ++i) {
    hasher.hash(t, {}, next.data());
    // Swapping the buffers keeps the newest hash in t without copying it.
    t.swap(next);
  }
  t.resize(keyLength);
  return t;
}

std::optional<SecureBytes> pbkdf2(HashAlgorithm prf, Bytes password, Bytes salt,
                                  uint64_t iterations, size_t keyLength) {
  const char* name = ossl::digestName(prf);
  if (name == nullptr || keyLength == 0) return std::nullopt;
  initCrypto();
  ossl::Kdf kdf(EVP_KDF_fetch(nullptr, "PBKDF2", nullptr));
  if (!kdf) throw InternalFailure{"EVP_KDF_fetch"};
  ossl::KdfCtx ctx(ossl::allocated(EVP_KDF_CTX_new(kdf.get())));
  uint64_t iter = std::max<uint64_t>(iterations, 1);
  // pkcs5 = 1 turns off the SP 800-132 minimums (salt, key and iteration
  // count sizes) that old files do not meet.
  int pkcs5 = 1;
  // The parameters hold pointers, not copies, so iter, pkcs5, password and salt must stay alive
  // until EVP_KDF_derive returns. A length of 0 for the digest name means it is measured as a C
  // string.
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_PASSWORD, const_cast<uint8_t*>(ossl::orEmpty(password)),
                                        password.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<uint8_t*>(ossl::orEmpty(salt)), salt.size()),
      OSSL_PARAM_construct_uint64(OSSL_KDF_PARAM_ITER, &iter),
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, const_cast<char*>(name), 0),
      OSSL_PARAM_construct_int(OSSL_KDF_PARAM_PKCS5, &pkcs5),
      OSSL_PARAM_construct_end(),
  };
  SecureBytes out(keyLength);
  ossl::require(EVP_KDF_derive(ctx.get(), out.data(), out.size(), params), "EVP_KDF_derive");
  return out;
}

std::optional<SecureBytes> pbkdf2OneIteration(HashAlgorithm prf, Bytes password,
                                              Bytes salt, size_t keyLength) {
  if (ossl::digestName(prf) == nullptr || keyLength == 0) return std::nullopt;
  // Comes before the contexts are created because fetchDigest runs initCrypto.
  ossl::Md md = ossl::fetchDigest(prf);
  ossl::MdCtx inner(ossl::allocated(EVP_MD_CTX_new()));
  ossl::MdCtx outer(ossl::allocated(EVP_MD_CTX_new()));
  ossl::MdCtx work(ossl::allocated(EVP_MD_CTX_new()));
  // HMAC (RFC 2104) spelled out over the digest, so that the keyed inner
  // context absorbs the salt once and each output block continues a copy of
  // it: copying a digest context into one made beforehand costs no
  // allocation, where duplicating a MAC context does.
  const size_t blockLength = static_cast<size_t>(EVP_MD_get_block_size(md.get()));
  const size_t hashLength = digestLength(prf);
  // Zero-filled because HMAC extends a short key with zeros to the hash's block size.
  SecureBytes key(blockLength, 0);
  // With SHA-256's 64-byte block, a 64-byte password is used as it is, while one of 65 bytes is
  // replaced by its 32-byte hash followed by 32 zeros.
  if (password.size() > blockLength) {
    unsigned int len = 0;
    ossl::require(EVP_Digest(password.data(), password.size(), key.data(), &len, md.get(), nullptr), "EVP_Digest");
  } else {
    std::copy(password.begin(), password.end(), key.begin());
  }
  SecureBytes pad(blockLength);
  // Starts a context with the key block XORed with one byte. The calls share pad, which works
  // because each has absorbed it before the next overwrites it.
  const auto keyed = [&](EVP_MD_CTX* ctx, uint8_t byte) {
    for (size_t i = 0; i < blockLength; ++i) pad[i] = static_cast<uint8_t>(key[i] ^ byte);
    ossl::require(EVP_DigestInit_ex2(ctx, md.get(), nullptr), "EVP_DigestInit_ex2");
    ossl::require(EVP_DigestUpdate(ctx, pad.data(), pad.size()), "EVP_DigestUpdate");
  };
  keyed(inner.get(), 0x36);
  keyed(outer.get(), 0x5c);
  // From here inner and outer are only copied, never finished, so each output block can start from
  // them.
  ossl::require(EVP_DigestUpdate(inner.get(), ossl::orEmpty(salt), salt.size()), "EVP_DigestUpdate");
  SecureBytes out(keyLength);
  SecureBytes block(hashLength);
  for (size_t done = 0, i = 1; done < keyLength; ++i) {
    // Blocks count from 1 and the number is written big-endian: 258 gives 00 00 01 02.
    const uint8_t index[4] = {static_cast<uint8_t>(i >> 24), static_cast<uint8_t>(i >> 16),
                              static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)};
    unsigned int len = 0;
    ossl::require(EVP_MD_CTX_copy_ex(work.get(), inner.get()), "EVP_MD_CTX_copy_ex");
    ossl::require(EVP_DigestUpdate(work.get(), index, sizeof index), "EVP_DigestUpdate");
    ossl::require(EVP_DigestFinal_ex(work.get(), block.data(), &len), "EVP_DigestFinal_ex");
    // Overwrites the finished inner hash state, so one work context serves both halves of the
    // HMAC.
    ossl::require(EVP_MD_CTX_copy_ex(work.get(), outer.get()), "EVP_MD_CTX_copy_ex");
    ossl::require(EVP_DigestUpdate(work.get(), block.data(), block.size()), "EVP_DigestUpdate");
    ossl::require(EVP_DigestFinal_ex(work.get(), block.data(), &len), "EVP_DigestFinal_ex");
    // Only the last block is cut: 80 bytes from SHA-256 are taken as 32, 32 and 16.
    const size_t take = std::min(hashLength, keyLength - done);
    std::copy_n(block.begin(), take, out.begin() + static_cast<std::ptrdiff_t>(done));
    done += take;
  }
  return out;
}
