// The encrypted PKCS#8 writer: its structure read strictly, the AES form
// opened by OpenSSL's PKCS#8 decryption, the SM4 form (whose PRF OpenSSL 3.0
// does not map) opened with OpenSSL's PBKDF2 over SM3 and its SM4-CBC, and
// both read back by tavrik's own decryptPrivateKeyInfo.
#include "keys/pkcs8_encrypt.h"

#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/owned.h"
#include "der/oids.h"
#include "der/reader.h"
#include "keys/key_encoding.h"
#include "keys/pkcs8_decrypt.h"
#include "test_util.h"

namespace {

// The same fixed SM2 scalar is encoded each time, so every test seals an identical plaintext and
// can compare results byte for byte. The copy out of SecureBytes gives a plain vector that tohex
// and the comparisons take.
std::vector<uint8_t> sampleKeyInfo() {
  const SecureBytes info = encodePrivateKeyInfo(privateKeyFromScalar(
      Curve::SM2, BigInt::fromUnsigned(unhex("ddd93d4fe2fe5b8260345778b54b4935e73a69b95f416172edddcaa06df2c3c9"))).value());
  return std::vector<uint8_t>(info.begin(), info.end());
}

// EncryptedPrivateKeyInfo as the writer lays it out, read field by field
// with the strict reader, every structure whole.
struct Sealed {
  // The fields are copies, because the tests pass readSealed a temporary buffer that is gone once
  // the full expression ends. The first four strings hold dotted OIDs, compared with the oids
  // constants.
  std::string scheme, kdf, prf, cipher;
  std::vector<uint8_t> salt, iv, ciphertext;
  int64_t iterations = 0;
  bool prfNullParameters = false;
};

Sealed readSealed(const std::vector<uint8_t>& der) {
  // The status is looked at once, after the last field. Each expectEnd is therefore needed:
  // without it, an extra element in that structure would go unnoticed.
  der::Status status;
  der::Reader top(der, status);
  der::Reader info = top.enter(der::kSequence);
  top.expectEnd();
  Sealed s;
  der::Reader algorithm = info.enter(der::kSequence);
  // The ciphertext follows the algorithm in the outer SEQUENCE, so it is taken here and the outer
  // level closed before the reader goes down into the algorithm.
  const Bytes ciphertext = info.octetString();
  info.expectEnd();
  s.scheme = algorithm.oid();
  der::Reader params = algorithm.enter(der::kSequence);
  algorithm.expectEnd();
  der::Reader kdf = params.enter(der::kSequence);
  der::Reader cipher = params.enter(der::kSequence);
  params.expectEnd();
  s.kdf = kdf.oid();
  der::Reader kdfParams = kdf.enter(der::kSequence);
  kdf.expectEnd();
  const Bytes salt = kdfParams.octetString();
  s.iterations = kdfParams.int64();
  // PBKDF2 parameters may carry an optional key length between the count and the PRF. The reader
  // goes straight from one to the other, so a writer that began to emit that length would fail
  // here, as would one that left out the PRF.
  der::Reader prf = kdfParams.enter(der::kSequence);
  kdfParams.expectEnd();
  s.prf = prf.oid();
  // An absent NULL is no error at this point; it only leaves the flag false. The expectEnd after
  // it turns down parameters of another type.
  s.prfNullParameters = prf.optional(der::kNull).has_value();
  prf.expectEnd();
  s.cipher = cipher.oid();
  const Bytes iv = cipher.octetString();
  cipher.expectEnd();
  // ASSERT_TRUE cannot be used in a function that returns a value, so a bad structure is reported
  // here and the fields read so far are still returned.
  EXPECT_TRUE(status.ok()) << status.message();
  s.salt.assign(salt.begin(), salt.end());
  s.iv.assign(iv.begin(), iv.end());
  s.ciphertext.assign(ciphertext.begin(), ciphertext.end());
  return s;
}

std::vector<uint8_t> plain(const SecureBytes& b) { return std::vector<uint8_t>(b.begin(), b.end()); }

// OpenSSL's own PKCS#8 decryption (what `openssl pkcs8` runs), re-encoded.
std::vector<uint8_t> opensslDecrypt(const std::vector<uint8_t>& der, std::string_view password) {
  // d2i_X509_SIG moves the pointer it is given past what it read, so it gets a local copy.
  // X509_SIG has the same shape as EncryptedPrivateKeyInfo: an AlgorithmIdentifier and an OCTET
  // STRING.
  const unsigned char* p = der.data();
  Owned<X509_SIG, X509_SIG_free> sig(d2i_X509_SIG(nullptr, &p, static_cast<long>(der.size())));
  EXPECT_TRUE(sig);
  // The check above does not stop the function, so it returns before the null is used. The empty
  // result then also fails the caller's comparison with the key info.
  if (!sig) return {};
  Owned<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free> info(
      PKCS8_decrypt(sig.get(), password.data(), static_cast<int>(password.size())));
  EXPECT_TRUE(info) << "PKCS8_decrypt";
  if (!info) return {};
  // A null output pointer makes i2d allocate the buffer, which must go back through OPENSSL_free
  // once copied. A negative length, its sign of failure, becomes an empty vector.
  unsigned char* out = nullptr;
  const int n = i2d_PKCS8_PRIV_KEY_INFO(info.get(), &out);
  std::vector<uint8_t> bytes(out, out + (n > 0 ? n : 0));
  OPENSSL_free(out);
  return bytes;
}

// PBKDF2 with HMAC-SM3 by OpenSSL's KDF, then SM4-CBC decryption by OpenSSL
// (its padding check on).
std::vector<uint8_t> opensslSm4Open(const Sealed& s, std::string_view password) {
  Owned<EVP_KDF, EVP_KDF_free> kdf(EVP_KDF_fetch(nullptr, "PBKDF2", nullptr));
  Owned<EVP_KDF_CTX, EVP_KDF_CTX_free> kctx(EVP_KDF_CTX_new(kdf.get()));
  // OSSL_PARAM entries keep pointers to non-const data and copy nothing. The password, salt, count
  // and digest name are therefore mutable locals that must live until EVP_KDF_derive returns.
  std::string pass(password);
  std::vector<uint8_t> salt = s.salt;
  uint64_t iterations = static_cast<uint64_t>(s.iterations);
  char digest[] = "SM3";
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_PASSWORD, pass.data(), pass.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, salt.data(), salt.size()),
      OSSL_PARAM_construct_uint64(OSSL_KDF_PARAM_ITER, &iterations),
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
      OSSL_PARAM_construct_end(),
  };
  // The array's size is also the length asked of the KDF: 16 bytes, the SM4 key size.
  unsigned char key[16];
  EXPECT_EQ(EVP_KDF_derive(kctx.get(), key, sizeof key, params), 1);

  Owned<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free> ctx(EVP_CIPHER_CTX_new());
  EXPECT_EQ(EVP_DecryptInit_ex(ctx.get(), EVP_sm4_cbc(), nullptr, key, s.iv.data()), 1);
  // EVP_DecryptUpdate may need room for one block beyond its input, hence the 16 extra bytes. With
  // padding on, it holds back the last block, which the final call checks, strips and appends at
  // offset n; the resize then cuts the buffer to n + f.
  std::vector<uint8_t> out(s.ciphertext.size() + 16);
  int n = 0, f = 0;
  EXPECT_EQ(EVP_DecryptUpdate(ctx.get(), out.data(), &n, s.ciphertext.data(), static_cast<int>(s.ciphertext.size())),
            1);
  EXPECT_EQ(EVP_DecryptFinal_ex(ctx.get(), out.data() + n, &f), 1) << "padding";
  out.resize(static_cast<size_t>(n + f));
  return out;
}

// One row for each scheme, with the OIDs and NULL flag the layout test expects to find in the
// sealed structure.
struct SchemeCase {
  const char* name;
  SealScheme scheme;
  oids::Oid prf;
  bool prfNullParameters;  // RFC 8018's HMAC-SHA PRFs have NULL; HMAC-SM3 none (GM readers refuse NULL)
  oids::Oid cipher;
};
constexpr SchemeCase kSchemes[] = {
    {"aes", SealScheme::aes, oids::kHmacSha256, true, oids::kAes256Cbc},
    {"sm4", SealScheme::sm4, oids::kHmacSm3, false, oids::kSm4Cbc},
};

// Counts of one to three octets, with and without a high bit (128 and 40000
// need a leading zero octet).
constexpr uint64_t kIterationCounts[] = {1, 128, 2048, 40000};

// PBKDF2 works on octets, so the second password checks that UTF-8 and spaces pass through
// unchanged: its two Chinese characters take six octets, and the whole password 18.
const std::string kPasswords[] = {"secret", "密码 with spaces"};

TEST(EncryptPrivateKeyInfo, LayoutAsOpenSslWritesIt) {
  const std::vector<uint8_t> info = sampleKeyInfo();
  for (const auto& c : kSchemes) {
    for (uint64_t iterations : kIterationCounts) {
      const Sealed s = readSealed(encryptPrivateKeyInfo(info, asBytes("secret"), {c.scheme, iterations}));
      EXPECT_EQ(s.scheme, oids::kPbes2) << c.name;
      EXPECT_EQ(s.kdf, oids::kPbkdf2) << c.name;
      EXPECT_EQ(s.salt.size(), 16u) << c.name;
      EXPECT_EQ(s.iterations, static_cast<int64_t>(iterations)) << c.name;
      EXPECT_EQ(s.prf, c.prf) << c.name;
      EXPECT_EQ(s.prfNullParameters, c.prfNullParameters) << c.name;
      EXPECT_EQ(s.cipher, c.cipher) << c.name;
      EXPECT_EQ(s.iv.size(), 16u) << c.name;
      // CBC padding adds 1 to 16 bytes, so even a whole number of blocks grows by one: 32 bytes
      // become 48, and 150 become 160.
      EXPECT_EQ(s.ciphertext.size(), (info.size() / 16 + 1) * 16) << c.name;
    }
  }
}

TEST(EncryptPrivateKeyInfo, OpenSslDecryptsTheAesForm) {
  const std::vector<uint8_t> info = sampleKeyInfo();
  for (const std::string& password : kPasswords) {
    for (uint64_t iterations : kIterationCounts) {
      const auto sealed = encryptPrivateKeyInfo(info, asBytes(password), {SealScheme::aes, iterations});
      EXPECT_EQ(tohex(opensslDecrypt(sealed, password)), tohex(info)) << password << " " << iterations;
      // The same sealed bytes go through both readers, so a mistake shared by the project's writer
      // and reader still shows in the OpenSSL comparison. The ASSERT guards the dereference below
      // it.
      auto ours = decryptPrivateKeyInfo(sealed, asBytes(password));
      ASSERT_TRUE(ours.has_value()) << ours.error().message;
      EXPECT_EQ(tohex(plain(*ours)), tohex(info));
    }
  }
}

TEST(EncryptPrivateKeyInfo, OpenSslPrimitivesOpenTheSm4Form) {
  const std::vector<uint8_t> info = sampleKeyInfo();
  for (const std::string& password : kPasswords) {
    for (uint64_t iterations : kIterationCounts) {
      const auto sealed = encryptPrivateKeyInfo(info, asBytes(password), {SealScheme::sm4, iterations});
      // OpenSSL gets only the fields readSealed took from the DER, so this fails too if the salt,
      // count or IV written differ from those used to encrypt.
      EXPECT_EQ(tohex(opensslSm4Open(readSealed(sealed), password)), tohex(info)) << password << " " << iterations;
      auto ours = decryptPrivateKeyInfo(sealed, asBytes(password));
      ASSERT_TRUE(ours.has_value()) << ours.error().message;
      EXPECT_EQ(tohex(plain(*ours)), tohex(info));
    }
  }
}

// Password, plaintext and count are the same in both calls, so only a new salt and IV can make the
// outputs differ. Two random 16-byte values being equal by chance is negligible. A count of 1, the
// lowest accepted, keeps the derivations cheap.
TEST(EncryptPrivateKeyInfo, FreshSaltAndIvEachCall) {
  const std::vector<uint8_t> info = sampleKeyInfo();
  for (const auto& c : kSchemes) {
    const Sealed a = readSealed(encryptPrivateKeyInfo(info, asBytes("secret"), {c.scheme, 1}));
    const Sealed b = readSealed(encryptPrivateKeyInfo(info, asBytes("secret"), {c.scheme, 1}));
    EXPECT_NE(a.salt, b.salt) << c.name;
    EXPECT_NE(a.iv, b.iv) << c.name;
    EXPECT_NE(a.ciphertext, b.ciphertext) << c.name;
  }
}

TEST(SealOptions, IterationCountsTavrikReadsBack) {
  const struct {
    uint64_t iterations;
    // Both edges of the range are tried from each side, and UINT64_MAX would show a count being
    // narrowed or wrapped before it is checked.
    bool ok;
  } cases[] = {{0, false}, {1, true}, {kMaxSealIterations, true}, {kMaxSealIterations + 1, false}, {UINT64_MAX, false}};
  for (const auto& c : cases) {
    auto r = checkSealOptions({SealScheme::sm4, c.iterations});
    EXPECT_EQ(r.has_value(), c.ok) << c.iterations;
    if (!r) {
      EXPECT_EQ(r.error().message, "iteration count must be between 1 and " + std::to_string(kMaxIterations));
      EXPECT_EQ(r.error().kind, ErrorKind::invalidArgument);
      // pbes2Encrypt makes its own check: given a count that checkSealOptions returns as an error,
      // it throws, so a caller that skips the options check is still stopped.
      EXPECT_THROW(
          pbes2Encrypt(asBytes("k"), asBytes("pw"), Pbes2Prf::hmacSha256, Pbes2Cipher::aes256Cbc, c.iterations),
          std::invalid_argument);
    }
  }
  // At the highest count every derivation the writers make is within the
  // reader's work limit: PBKDF2 for AES-256 (32 bytes) and SM4 (16) under
  // both PRFs, and the PKCS#12 MAC key over SHA-256 and SM3 (8-byte salt, a
  // password of 100 UTF-16 units).
  for (HashAlgorithm h : {HashAlgorithm::sha256, HashAlgorithm::sm3}) {
    // Both digests are 32 bytes long, so either key length takes a single PBKDF2 block.
    for (size_t keyLength : {16, 32}) {
      EXPECT_LE(pbkdf2Work(h, kMaxSealIterations, 16, keyLength), kMaxDerivationWork);
    }
    // 202 is the password in octets: 100 UTF-16 units of two octets, plus the two-octet terminator
    // that PKCS#12 includes.
    EXPECT_LE(pkcs12KdfWork(h, kMaxSealIterations, 202, 8, digestLength(h)), kMaxDerivationWork);
  }
}

}  // namespace
