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
    if (h == HashAlgorithm::md2) {
      ok_ = true;
      return;
    }
    md_ = ossl::fetchDigest(h);
    ctx_.reset(EVP_MD_CTX_new());
    ok_ = md_ != nullptr && ctx_ != nullptr;
  }
  bool ok() const { return ok_; }

  // H(a || b) into out (digestLength bytes).
  bool hash(std::span<const uint8_t> a, std::span<const uint8_t> b, uint8_t* out) {
    if (alg_ == HashAlgorithm::md2) {
      md2_.update(a);
      md2_.update(b);
      md2_.finish(std::span<uint8_t, Md2::kDigestLength>(out, Md2::kDigestLength));
      return true;
    }
    unsigned int len = 0;
    return EVP_DigestInit_ex2(ctx_.get(), md_.get(), nullptr) == 1 &&
           EVP_DigestUpdate(ctx_.get(), ossl::orEmpty(a), a.size()) == 1 &&
           EVP_DigestUpdate(ctx_.get(), ossl::orEmpty(b), b.size()) == 1 &&
           EVP_DigestFinal_ex(ctx_.get(), out, &len) == 1;
  }

 private:
  HashAlgorithm alg_;
  ossl::Md md_;
  ossl::MdCtx ctx_;
  Md2 md2_;
  bool ok_ = false;
};

}  // namespace

std::optional<SecureBytes> pbkdf1(HashAlgorithm h, std::span<const uint8_t> password, std::span<const uint8_t> salt,
                                  uint64_t iterations, size_t keyLength) {
  const size_t len = digestLength(h);
  if (keyLength > len) return std::nullopt;
  Hasher hasher(h);
  if (!hasher.ok()) return std::nullopt;
  SecureBytes t(len);
  SecureBytes next(len);
  if (!hasher.hash(password, salt, t.data())) return std::nullopt;
  for (uint64_t i = 1; i < iterations; ++i) {
    if (!hasher.hash(t, {}, next.data())) return std::nullopt;
    t.swap(next);
  }
  t.resize(keyLength);
  return t;
}

std::optional<SecureBytes> pbkdf2(HashAlgorithm prf, std::span<const uint8_t> password, std::span<const uint8_t> salt,
                                  uint64_t iterations, size_t keyLength) {
  const char* name = ossl::digestName(prf);
  if (name == nullptr || keyLength == 0) return std::nullopt;
  initCrypto();
  ossl::Kdf kdf(EVP_KDF_fetch(nullptr, "PBKDF2", nullptr));
  if (!kdf) return std::nullopt;
  ossl::KdfCtx ctx(EVP_KDF_CTX_new(kdf.get()));
  if (!ctx) return std::nullopt;
  uint64_t iter = std::max<uint64_t>(iterations, 1);
  // pkcs5 = 1 turns off the SP 800-132 minimums (salt, key and iteration
  // count sizes) that old files do not meet.
  int pkcs5 = 1;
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
  if (EVP_KDF_derive(ctx.get(), out.data(), out.size(), params) != 1) return std::nullopt;
  return out;
}

std::optional<SecureBytes> pbkdf2OneIteration(HashAlgorithm prf, std::span<const uint8_t> password,
                                              std::span<const uint8_t> salt, size_t keyLength) {
  ossl::Md md = ossl::fetchDigest(prf);
  if (!md || keyLength == 0) return std::nullopt;
  ossl::MdCtx inner(EVP_MD_CTX_new()), outer(EVP_MD_CTX_new()), work(EVP_MD_CTX_new());
  if (!inner || !outer || !work) return std::nullopt;
  // HMAC (RFC 2104) spelled out over the digest, so that the keyed inner
  // context absorbs the salt once and each output block continues a copy of
  // it: copying a digest context into one made beforehand costs no
  // allocation, where duplicating a MAC context does.
  const size_t blockLength = static_cast<size_t>(EVP_MD_get_block_size(md.get()));
  const size_t hashLength = digestLength(prf);
  SecureBytes key(blockLength, 0);
  if (password.size() > blockLength) {
    unsigned int len = 0;
    if (EVP_Digest(password.data(), password.size(), key.data(), &len, md.get(), nullptr) != 1) return std::nullopt;
  } else {
    std::copy(password.begin(), password.end(), key.begin());
  }
  SecureBytes pad(blockLength);
  const auto keyed = [&](EVP_MD_CTX* ctx, uint8_t byte) {
    for (size_t i = 0; i < blockLength; ++i) pad[i] = static_cast<uint8_t>(key[i] ^ byte);
    return EVP_DigestInit_ex2(ctx, md.get(), nullptr) == 1 && EVP_DigestUpdate(ctx, pad.data(), pad.size()) == 1;
  };
  if (!keyed(inner.get(), 0x36) || !keyed(outer.get(), 0x5c) ||
      EVP_DigestUpdate(inner.get(), ossl::orEmpty(salt), salt.size()) != 1) {
    return std::nullopt;
  }
  SecureBytes out(keyLength);
  SecureBytes block(hashLength);
  for (size_t done = 0, i = 1; done < keyLength; ++i) {
    const uint8_t index[4] = {static_cast<uint8_t>(i >> 24), static_cast<uint8_t>(i >> 16),
                              static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)};
    unsigned int len = 0;
    if (EVP_MD_CTX_copy_ex(work.get(), inner.get()) != 1 || EVP_DigestUpdate(work.get(), index, sizeof index) != 1 ||
        EVP_DigestFinal_ex(work.get(), block.data(), &len) != 1 || EVP_MD_CTX_copy_ex(work.get(), outer.get()) != 1 ||
        EVP_DigestUpdate(work.get(), block.data(), block.size()) != 1 ||
        EVP_DigestFinal_ex(work.get(), block.data(), &len) != 1 || len != hashLength) {
      return std::nullopt;
    }
    const size_t take = std::min(hashLength, keyLength - done);
    std::copy_n(block.begin(), take, out.begin() + static_cast<std::ptrdiff_t>(done));
    done += take;
  }
  return out;
}
