/*
 * Computes message digests and holds the tables of their lengths and names. digestOf sizes its
 * result from digestLength, then sends MD2 to the Md2 class and the other hashes to a digest
 * object fetched from OpenSSL. The names in hashName are also the fetch keys, by way of
 * digestName, so a changed spelling can make the fetch fail.
 */
#include "crypto/digests.h"

#include "crypto/init.h"
#include "crypto/md2.h"
#include "crypto/ossl.h"

// These must match what each hash really writes: digestOf allocates exactly this many bytes, and
// EVP_Digest is given no limit.
size_t digestLength(HashAlgorithm h) {
  switch (h) {
    case HashAlgorithm::md2: return 16;
    case HashAlgorithm::md5: return 16;
    case HashAlgorithm::sha1: return 20;
    case HashAlgorithm::sha224: return 28;
    case HashAlgorithm::sha256: return 32;
    case HashAlgorithm::sha384: return 48;
    case HashAlgorithm::sha512: return 64;
    case HashAlgorithm::sha512_224: return 28;
    case HashAlgorithm::sha512_256: return 32;
    case HashAlgorithm::sm3: return 32;
  }
  return 0;
}

SecureBytes sm3(Bytes data) {
  initCrypto();
  SecureBytes out(32);
  unsigned int len = 0;
  ossl::require(EVP_Digest(ossl::orEmpty(data), data.size(), out.data(), &len, EVP_sm3(), nullptr), "EVP_Digest");
  return out;
}

std::vector<uint8_t> digestOf(HashAlgorithm h, Bytes data) {
  std::vector<uint8_t> out(digestLength(h));
  if (h == HashAlgorithm::md2) {
    Md2 md2;
    md2.update(data);
    md2.finish(std::span<uint8_t, Md2::kDigestLength>(out.data(), Md2::kDigestLength));
    return out;
  }
  // MD2 has returned by now, so md is not null; fetchDigest also runs initCrypto, which is why
  // this function does not.
  const ossl::Md md = ossl::fetchDigest(h);
  unsigned int len = 0;
  ossl::require(EVP_Digest(ossl::orEmpty(data), data.size(), out.data(), &len, md.get(), nullptr), "EVP_Digest");
  return out;
}

// Each name must stay a string literal: digestName passes data() on as a C string, which needs the
// terminating zero.
std::string_view hashName(HashAlgorithm h) {
  switch (h) {
    case HashAlgorithm::md2: return "MD2";
    case HashAlgorithm::md5: return "MD5";
    case HashAlgorithm::sha1: return "SHA1";
    case HashAlgorithm::sha224: return "SHA224";
    case HashAlgorithm::sha256: return "SHA256";
    case HashAlgorithm::sha384: return "SHA384";
    case HashAlgorithm::sha512: return "SHA512";
    case HashAlgorithm::sha512_224: return "SHA512-224";
    case HashAlgorithm::sha512_256: return "SHA512-256";
    case HashAlgorithm::sm3: return "SM3";
  }
  return "?";
}

namespace ossl {

// OpenSSL fetches each hash by its name (MD2, ours, by none).
const char* digestName(HashAlgorithm h) { return h == HashAlgorithm::md2 ? nullptr : hashName(h).data(); }

Md fetchDigest(HashAlgorithm h) {
  const char* name = digestName(h);
  if (name == nullptr) return nullptr;
  initCrypto();
  Md md(EVP_MD_fetch(nullptr, name, nullptr));
  if (!md) throw InternalFailure{"EVP_MD_fetch"};
  return md;
}

}  // namespace ossl
