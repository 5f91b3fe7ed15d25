/*
 * Checks the hash, HMAC, password-based key derivation and scrypt functions against fixed answers,
 * and HMAC also against OpenSSL at run time. Most tests are tables: a loop turns each row's text
 * into bytes, calls the function, asserts that a result came back before dereferencing it, and
 * compares lower-case hex. Where the output length is a parameter of PBKDF2 or scrypt, the tables
 * derive it from the expected hex, so a row states its length only once. Refusals are tested as
 * results without a value, never as exceptions. The tests share no mutable state and can run in
 * any order.
 */
#include "crypto/digests.h"
#include "crypto/hmac.h"
#include "crypto/pbkdf.h"
#include "crypto/scrypt.h"
#include "crypto_support.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <string_view>

#include "crypto/md2.h"
#include "crypto/ossl.h"
#include "test_util.h"

namespace {

// A std::string argument keeps its embedded zero bytes, which the PBKDF2 row with "pass\0word"
// depends on. A plain char pointer is taken only up to its first zero.
std::vector<uint8_t> bytes(std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); }
// Copies the secure buffer into an ordinary vector because that is what tohex is given throughout
// these tests.
std::string hexOf(const SecureBytes& b) { return tohex(std::vector<uint8_t>(b.begin(), b.end())); }
// The same conversion for fixed-size results, with N deduced from the argument, so a test can
// write hexOf without caring which container a function returns.
template <size_t N>
std::string hexOf(const std::array<uint8_t, N>& b) {
  return tohex(std::vector<uint8_t>(b.begin(), b.end()));
}

// RFC 1319, appendix A.5.
TEST(Md2, Rfc1319TestSuite) {
  // C strings are enough here, since no message in the table contains a zero byte.
  const struct {
    const char* message;
    const char* digest;
  } cases[] = {
      {"", "8350e5a3e24c153df2275c9f80692773"},
      {"a", "32ec01ec4a6dac72c0ab96fb34c0b5d1"},
      {"abc", "da853b0d3f88d99b30283a69e6ded6bb"},
      {"message digest", "ab4f496bfb2a530b219ff33031fe06b0"},
      {"abcdefghijklmnopqrstuvwxyz", "4e8ddff3650292ab5a4108c3aa47940b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "da33def2a42df13975352846c30338cd"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "d5976f79d83d3a0dc9806c3c66f3efd8"},
  };
  // Each message goes through md2 directly and through the digest dispatcher. Both must give the
  // same answer, so a wrong mapping of the algorithm value shows up apart from a fault in the
  // hash.
  for (const auto& c : cases) {
    EXPECT_EQ(hexOf(md2(bytes(c.message))), c.digest) << '"' << c.message << '"';
    auto viaDigest = digest(HashAlgorithm::md2, bytes(c.message));
    // An assertion that ends the test, because the next line dereferences the result.
    ASSERT_TRUE(viaDigest.has_value());
    EXPECT_EQ(hexOf(*viaDigest), c.digest) << '"' << c.message << '"';
  }
}

// Feeds the same 80-byte message in pieces of different sizes. MD2 works on 16-byte blocks, so
// steps of 15, 16 and 17 fall just short of, on and just past a block, while 33 spans two blocks
// and leaves a byte over.
TEST(Md2, PiecewiseUpdatesMatchOneShot) {
  const auto message = bytes("12345678901234567890123456789012345678901234567890123456789012345678901234567890");
  for (size_t step : {1u, 3u, 15u, 16u, 17u, 33u}) {
    // A new object for each step size, so no buffered bytes or checksum carry over from the
    // previous round.
    Md2 h;
    for (size_t i = 0; i < message.size(); i += step) {
      // The last piece is clipped because subspan must not reach past the end. With a step of 33
      // the offsets are 0, 33 and 66, and the last piece has 80 - 66 = 14 bytes.
      h.update(std::span<const uint8_t>(message).subspan(i, std::min(step, message.size() - i)));
    }
    std::array<uint8_t, 16> out{};
    h.finish(out);
    EXPECT_EQ(hexOf(out), "d5976f79d83d3a0dc9806c3c66f3efd8") << "step " << step;
  }
}

// FIPS 180-4 / RFC 1321 / GB/T 32905 "abc" examples.
TEST(Digest, KnownAnswersForAbc) {
  // The hex length also fixes the digest size: the SHA-512/224 row has 56 digits, so 28 bytes must
  // come back although the underlying hash is SHA-512.
  const struct {
    HashAlgorithm h;
    const char* expected;
  } cases[] = {
      {HashAlgorithm::md5, "900150983cd24fb0d6963f7d28e17f72"},
      {HashAlgorithm::sha1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {HashAlgorithm::sha224, "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
      {HashAlgorithm::sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {HashAlgorithm::sha384,
       "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
      {HashAlgorithm::sha512,
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce8"
       "0e2a9ac94fa54ca49f"},
      {HashAlgorithm::sha512_224, "4634270f707b6a54daae7530460842e20e37ed265ceee9a43e8924aa"},
      {HashAlgorithm::sha512_256, "53048e2681941ef99b2e29b76b4c7dabe4c2d0c634fc6d46e0e2f13107e7af23"},
      {HashAlgorithm::sm3, "66c7f0f462eeedd9d1f2d46bdc10e4e24167c4875cf2f7a2297da02b8f4ba8e0"},
  };
  for (const auto& c : cases) {
    auto d = digest(c.h, bytes("abc"));
    ASSERT_TRUE(d.has_value()) << c.expected;
    EXPECT_EQ(hexOf(*d), c.expected);
    // digestLength is reported separately from the digest itself, so the two are held together
    // here. Code that sizes a buffer from one and fills it from the other relies on their
    // agreement.
    EXPECT_EQ(d->size(), digestLength(c.h)) << c.expected;
  }
  // The direct sm3 function must agree with the dispatcher's answer in the table's last row.
  EXPECT_EQ(hexOf(sm3(bytes("abc"))), "66c7f0f462eeedd9d1f2d46bdc10e4e24167c4875cf2f7a2297da02b8f4ba8e0");
}

// RFC 2202 / RFC 4231 test case 2 ("Jefe"), and RFC 4231 test case 6 (a
// 131-byte key, longer than the block, hashed first).
TEST(Hmac, KnownAnswers) {
  // 131 bytes exceed both SHA-256's 64-byte block and SHA-512's 128-byte block, so one key
  // exercises the key-hashing step for both rows that use it.
  const std::vector<uint8_t> longKey(131, 0xaa);
  const auto longKeyData = bytes("Test Using Larger Than Block-Size Key - Hash Key First");
  const struct {
    HashAlgorithm h;
    // Held as vectors rather than C strings because the long key is made of 0xaa bytes and not of
    // text.
    std::vector<uint8_t> key, data;
    const char* expected;
  } cases[] = {
      {HashAlgorithm::md5, bytes("Jefe"), bytes("what do ya want for nothing?"), "750c783e6ab0b503eaa86e310a5db738"},
      {HashAlgorithm::sha1, bytes("Jefe"), bytes("what do ya want for nothing?"),
       "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {HashAlgorithm::sha256, bytes("Jefe"), bytes("what do ya want for nothing?"),
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {HashAlgorithm::sha256, longKey, longKeyData,
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {HashAlgorithm::sha512, longKey, longKeyData,
       "80b24263c7c1a3ebb71493c1dd7be8b49b46d1f41b4aeec1121b013783f8f3526b56d037e05f2598bd0fd2215d6a1e5295e64f73f63f0aec8"
       "b915a985d786598"},
  };
  for (const auto& c : cases) {
    auto mac = hmac(c.h, c.key, c.data);
    ASSERT_TRUE(mac.has_value()) << c.expected;
    EXPECT_EQ(hexOf(*mac), c.expected);
  }
  // MD2 is a supported digest but not a supported HMAC hash: the call yields no value. PBKDF2
  // refuses it in the same way further down.
  EXPECT_FALSE(hmac(HashAlgorithm::md2, bytes("Jefe"), bytes("x")).has_value());
}

// Every hash but MD2 against OpenSSL's one-shot HMAC, with empty, short,
// block-sized and longer keys and data.
TEST(Hmac, MatchesOpenSsl) {
  using H = HashAlgorithm;
  const H hashes[] = {H::md5,    H::sha1,       H::sha224,     H::sha256, H::sha384,
                      H::sha512, H::sha512_224, H::sha512_256, H::sm3};
  // A 64-byte key exactly fills the block of MD5, SHA-1, SHA-224, SHA-256 and SM3, and a 128-byte
  // key that of the SHA-384 and SHA-512 group. For the first group the 128-byte key is already too
  // long and is hashed; the 200-byte key is too long for all nine.
  const std::vector<uint8_t> keys[] = {{},
                                       bytes("key"),
                                       std::vector<uint8_t>(64, 0x0b),
                                       std::vector<uint8_t>(128, 0x0c),
                                       std::vector<uint8_t>(200, 0x0d)};
  // 1000 bytes are no multiple of either block size: 15 blocks of 64 with 40 left, or 7 blocks of
  // 128 with 104 left.
  const std::vector<uint8_t> messages[] = {{}, bytes("The quick brown fox"), std::vector<uint8_t>(1000, 0x5a)};
  for (H h : hashes) {
    // One fetched digest serves the 15 key and message pairs of its hash. The fetch hands over a
    // reference, which EVP_MD_free gives back after the inner loops.
    EVP_MD* md = EVP_MD_fetch(nullptr, ossl::digestName(h), nullptr);
    ASSERT_NE(md, nullptr);
    for (const auto& key : keys) {
      for (const auto& data : messages) {
        uint8_t expected[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        // An empty vector may return a null data pointer, so a real one-byte array is passed in
        // its place. The length stays zero, so its content does not enter the MAC.
        static const uint8_t kNone[1] = {0};
        ASSERT_NE(HMAC(md, key.empty() ? kNone : key.data(), static_cast<int>(key.size()),
                       data.empty() ? kNone : data.data(), data.size(), expected, &length),
                  nullptr);
        auto mac = hmac(h, key, data);
        ASSERT_TRUE(mac.has_value());
        // Only the first length bytes of the buffer were written; the rest of its EVP_MAX_MD_SIZE
        // bytes must stay out of the comparison.
        EXPECT_EQ(hexOf(*mac), tohex(std::vector<uint8_t>(expected, expected + length)))
            << ossl::digestName(h) << " key " << key.size() << " data " << data.size();
      }
    }
    EVP_MD_free(md);
  }
}

// Iterated hashing as PBES1 uses it; answers from an independent script.
TEST(Pbkdf1, KnownAnswersAndCountBelowOne) {
  const auto salt = unhex("0102030405060708");
  // Every answer is 16 bytes. For SHA-1 that is the front of a 20-byte digest, since PBKDF1
  // returns the leading bytes of its last hash.
  const struct {
    HashAlgorithm h;
    const char* once;
    const char* thousand;
  } cases[] = {
      {HashAlgorithm::md2, "34cfcfb12988185a871cb6c116c901a6", "2d616de195f6708a5ab6284cd1aa2a5a"},
      {HashAlgorithm::md5, "e7b0971e52ca5cc8d0539fb3412f6316", "2699a412f542751988e26bb589323805"},
      {HashAlgorithm::sha1, "37ebd7b0dda7cbc993a9de9962e1dc25", "87dfb26daf45f63f1ac78f033186d5ea"},
  };
  for (const auto& c : cases) {
    // A count of zero must give the answer for one iteration, so the loop expects the same string
    // twice.
    for (uint64_t count : {0u, 1u}) {
      auto t = pbkdf1(c.h, bytes("password"), salt, count, 16);
      ASSERT_TRUE(t.has_value());
      EXPECT_EQ(hexOf(*t), c.once) << c.once << " count " << count;
    }
    auto t = pbkdf1(c.h, bytes("password"), salt, 1000, 16);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(hexOf(*t), c.thousand);
  }
  // PBKDF1 cannot yield more than one digest. MD5 gives 16 bytes, so a request for 17 must be
  // refused rather than padded.
  EXPECT_FALSE(pbkdf1(HashAlgorithm::md5, bytes("p"), salt, 1, 17).has_value());
}

// RFC 6070 (HMAC-SHA-1), RFC 7914 section 11 (HMAC-SHA-256), and the other
// PRFs against OpenSSL's own PBKDF2.
TEST(Pbkdf2, KnownAnswers) {
  // Password and salt are std::string so that the row with embedded zeros can state its lengths, 9
  // and 5, explicitly.
  const struct {
    HashAlgorithm prf;
    std::string password;
    std::string salt;
    uint64_t iterations;
    const char* expected;
  } cases[] = {
      {HashAlgorithm::sha1, "password", "salt", 1, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
      {HashAlgorithm::sha1, "password", "salt", 2, "ea600e44311f192490414fa62d3027f05da0c066"},
      {HashAlgorithm::sha1, "password", "salt", 4096, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
      {HashAlgorithm::sha1, "passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
       "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
      {HashAlgorithm::sha1, std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096,
       "56fa6aa75548099dcc37d7f03425e0c3"},
      {HashAlgorithm::sha256, "passwd", "salt", 1,
       "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645991664b39d77ef317c71b845b1e30bd5"
       "09112041d3a19783"},
      {HashAlgorithm::sha256, "Password", "NaCl", 80000,
       "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56a1d425a1225833549adb841b51c9b3176a272bdebba1d0"
       "78478f62b397f33c8d"},
      {HashAlgorithm::sha224, "password", "salt", 2, "932e2867942390705c4ed42147ccbbbe8424466a40afbefe65d1127226dc0008"},
      {HashAlgorithm::sha384, "password", "salt", 2, "54f7bea5e4e1af69026b044336a3fbcb7e41643c0c7e01dd65bbc8cf6d1efe29"},
      {HashAlgorithm::sha512, "password", "salt", 2, "e1dbfccc7a1174db5b7ab3e89ec67803dcf2845898a42c3a5dea505afe0e9146"},
      {HashAlgorithm::sha512_224, "password", "salt", 2,
       "b8878ac5e4509c165c1b508961fa3c3afcef3f37b7b081874e718d8daea67014"},
      {HashAlgorithm::sha512_256, "password", "salt", 2,
       "fcfd108c99cc888ec0af9f184885aff5f02d19a956afad9ccea4d56a482b851b"},
      {HashAlgorithm::sm3, "password", "salt", 2, "fee1f0be6d6f7d92510ddf3860f2f2ebca00dbe9d4867f28f085e2ae206e535b"},
  };
  for (const auto& c : cases) {
    // Two hex digits make a byte: 40 digits ask for 20 bytes. The 50-digit SHA-1 row asks for 25,
    // more than one 20-byte PRF output, so it also covers joining a second block and cutting it
    // short.
    const size_t length = std::string_view(c.expected).size() / 2;
    auto key = pbkdf2(c.prf, bytes(c.password), bytes(c.salt), c.iterations, length);
    ASSERT_TRUE(key.has_value()) << c.expected;
    EXPECT_EQ(hexOf(*key), c.expected);
  }
}

TEST(Pbkdf2, ZeroIterationsActLikeOneAndShortKeysAreAllowed) {
  // The expected value is the one-iteration answer from the table above.
  auto zero = pbkdf2(HashAlgorithm::sha1, bytes("password"), bytes("salt"), 0, 20);
  ASSERT_TRUE(zero.has_value());
  EXPECT_EQ(hexOf(*zero), "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6");
  // An 8-byte key from a 1-byte salt: far below SP 800-132's minimums.
  auto shortKey = pbkdf2(HashAlgorithm::sha1, bytes("password"), bytes("s"), 1, 8);
  ASSERT_TRUE(shortKey.has_value());
  EXPECT_EQ(shortKey->size(), 8u);
  // Only success is checked for the empty salt; no known answer is compared.
  auto emptySalt = pbkdf2(HashAlgorithm::sha256, bytes("password"), {}, 1, 16);
  EXPECT_TRUE(emptySalt.has_value());
  EXPECT_FALSE(pbkdf2(HashAlgorithm::md2, bytes("password"), bytes("salt"), 1, 16).has_value());
}

// RFC 7914 section 12 (the N = 2^20 vector is left out for time), and
// r = 1 with N = 2^16, which RFC 7914 allows; that answer comes from an
// independent script.
TEST(Scrypt, KnownAnswers) {
  // Memory use grows as 128 * n * r bytes: 16 MiB for the row with n = 16384 and r = 8. Keep that
  // and the run time in mind when adding rows.
  const struct {
    std::string password;
    std::string salt;
    uint64_t n, r, p;
    const char* expected;
  } cases[] = {
      {"", "", 16, 1, 1,
       "77d6576238657b203b19ca42c18a0497f16b4844e3074ae8dfdffa3fede21442fcd0069ded0948f8326a753a0fc81f17e8d3e0fb2e0d3628"
       "cf35e20c38d18906"},
      {"password", "NaCl", 1024, 8, 16,
       "fdbabe1c9d3472007856e7190d01e9fe7c6ad7cbc8237830e77376634b3731622eaf30d92e22a3886ff109279d9830dac727afb94a83ee"
       "6d8360cbdfa2cc0640"},
      {"pleaseletmein", "SodiumChloride", 16384, 8, 1,
       "7023bdcb3afd7348461c06cd81fd38ebfda8fbba904f8e3ea9b543f6545da1f2d5432955613f0fcf62d49705242a9af9e61e85dc0d651e"
       "40dfcf017b45575887"},
      {"password", "NaCl", 65536, 1, 1, "e3158dfa38e92aa72e96922a27a09bf4d60ab524f65117b7b2a985c00131a3a3"},
  };
  for (const auto& c : cases) {
    const size_t length = std::string_view(c.expected).size() / 2;
    auto key = scrypt(bytes(c.password), bytes(c.salt), c.n, c.r, c.p, length);
    ASSERT_TRUE(key.has_value()) << c.expected;
    EXPECT_EQ(hexOf(*key), c.expected);
  }
}

// n must be a power of two above 1, which rules out 0, 1, 3 and 24, and neither r nor p may be
// zero. With r = p = 2^15 the product is 2^30, the first value past scrypt's limit. With n = 2^62
// and r = 8 the memory size would be 2^72 bytes, which does not fit in 64 bits, so it must be
// refused before any allocation.
TEST(Scrypt, RefusesParametersOutsideItsDomain) {
  const struct {
    uint64_t n, r, p;
  } cases[] = {
      {0, 1, 1}, {1, 1, 1}, {3, 1, 1}, {24, 1, 1}, {16, 0, 1}, {16, 1, 0}, {16, uint64_t{1} << 15, uint64_t{1} << 15},
      {uint64_t{1} << 62, 8, 1},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(scrypt(bytes("p"), bytes("s"), c.n, c.r, c.p, 16).has_value()) << c.n << " " << c.r << " " << c.p;
  }
}

}  // namespace
