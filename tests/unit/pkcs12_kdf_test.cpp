/*
 * Checks the password encoding and the PKCS#12 key derivation against fixed byte strings and
 * against OpenSSL computing the same thing. A password first goes through pkcs12Password, which
 * turns UTF-8 into the bytes the derivation takes; those bytes then go to pkcs12Kdf with a hash,
 * an ID, a salt, an iteration count and an output length. OpenSSL's side starts from the UTF-8
 * text and converts it itself, so an error in either step shows as a difference. Results are
 * compared as hex, which keeps failures readable.
 */
#include "crypto/pkcs12_kdf.h"

#include <gtest/gtest.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>

#include <optional>
#include <string>
#include <vector>

#include "crypto/init.h"
#include "test_util.h"

namespace {

using H = HashAlgorithm;

std::string hexOf(const SecureBytes& b) { return tohex(std::vector<uint8_t>(b.begin(), b.end())); }

// OpenSSL's own derivation, from the UTF-8 password (nullopt: absent).
std::string opensslKdf(const EVP_MD* md, std::optional<std::string> password, const std::vector<uint8_t>& salt, int id,
                       int iterations, size_t length) {
  // One spare byte keeps data() pointing at real storage even for a length of 0; the resize below
  // cuts it off again.
  std::vector<uint8_t> out(length + 1);
  // OpenSSL takes the salt through a non-const pointer, hence the copy.
  std::vector<uint8_t> s = salt;
  const int ok = PKCS12_key_gen_utf8(
      password ? password->c_str() : nullptr, password ? static_cast<int>(password->size()) : 0, s.data(),
      static_cast<int>(s.size()), id, iterations, static_cast<int>(length), out.data(), md);
  EXPECT_EQ(ok, 1);
  out.resize(length);
  return tohex(out);
}

// The password as OpenSSL turns UTF-8 into a BMPString with its terminator.
std::string opensslPassword(const std::string& utf8) {
  unsigned char* uni = nullptr;
  int length = 0;
  EXPECT_NE(OPENSSL_utf82uni(utf8.c_str(), static_cast<int>(utf8.size()), &uni, &length), nullptr);
  std::vector<uint8_t> out(uni, uni + length);
  OPENSSL_free(uni);
  return tohex(out);
}

// The surrogate pair by hand: U+1F511 less 0x10000 is 0xF511, whose upper bits 0x3D give d83d and
// whose lower ten bits 0x111 give dd11.
TEST(Pkcs12Password, BmpStringWithTerminator) {
  const struct {
    const char* name;
    std::optional<std::string> utf8;
    const char* expected;
  } cases[] = {
      {"absent: no bytes at all", std::nullopt, ""},
      {"empty: the terminator alone", std::string(), "0000"},
      {"ASCII", std::string("Beavis"), "0042006500610076006900730000"},
      {"Chinese", std::string("密码"), "5bc678010000"},
      {"beyond the BMP: a surrogate pair", std::string("\xf0\x9f\x94\x91"), "d83ddd110000"},
      {"ill-formed UTF-8: U+FFFD", std::string("a\xff"), "0061fffd0000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hexOf(pkcs12Password(c.utf8)), c.expected) << c.name;
  }
  // The ill-formed string is not compared here: on bad UTF-8 OpenSSL widens each byte instead,
  // which gives 00ff where the table above expects fffd.
  for (const std::string utf8 : {"", "Beavis", "密码", "\xf0\x9f\x94\x91"}) {
    EXPECT_EQ(hexOf(pkcs12Password(utf8)), opensslPassword(utf8)) << utf8;
  }
}

// The derivation against OpenSSL's PKCS12_key_gen_utf8: the three IDs, short
// and multi-block outputs of odd lengths, empty and absent passwords, an
// empty and a long salt, a Chinese password, every hash offered.
TEST(Pkcs12Kdf, MatchesOpenSsl) {
  initCrypto();
  const std::vector<uint8_t> salt8 = unhex("0a58cf64530d823f");
  const std::vector<uint8_t> salt100(100, 0x33);
  const struct {
    H h;
    const EVP_MD* md;
  } hashes[] = {
      {H::sha1, EVP_sha1()},     {H::sha256, EVP_sha256()},         {H::sm3, EVP_sm3()},
      {H::md5, EVP_md5()},       {H::sha224, EVP_sha224()},         {H::sha384, EVP_sha384()},
      {H::sha512, EVP_sha512()}, {H::sha512_224, EVP_sha512_224()}, {H::sha512_256, EVP_sha512_256()},
  };
  // A length of 65 takes four SHA-1 blocks of 20 bytes, and a second SHA-512 block for its last
  // byte alone. The long password is 80 characters, so 162 bytes with its terminator, more than
  // the 128-byte block of SHA-512.
  const struct {
    std::optional<std::string> password;
    const std::vector<uint8_t>* salt;
    int iterations;
    size_t length;
  } inputs[] = {
      {std::string("smeg"), &salt8, 1, 24},
      {std::string("smeg"), &salt8, 2048, 5},
      {std::string(), &salt8, 3, 17},
      {std::nullopt, &salt8, 3, 17},
      {std::string("中文密码"), &salt100, 7, 65},
      {std::string("a password longer than one block of the hash, which it fills more than once over"), &salt8, 2, 200},
      {std::string("no salt"), nullptr, 2, 33},
  };
  const std::vector<uint8_t> none;
  for (const auto& hash : hashes) {
    for (const auto& in : inputs) {
      const auto& salt = in.salt ? *in.salt : none;
      const SecureBytes password = pkcs12Password(in.password);
      // The enum's values go to OpenSSL as plain integers, so they must stay 1 for the key, 2 for
      // the IV and 3 for the MAC.
      for (Pkcs12KeyId id : {Pkcs12KeyId::key, Pkcs12KeyId::iv, Pkcs12KeyId::mac}) {
        auto key = pkcs12Kdf(hash.h, id, password, salt, static_cast<uint64_t>(in.iterations), in.length);
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(hexOf(*key), opensslKdf(hash.md, in.password, salt, static_cast<int>(id), in.iterations, in.length))
            << EVP_MD_get0_name(hash.md) << " password " << in.password.value_or("(absent)") << " id "
            << static_cast<int>(id) << " length " << in.length << " iterations " << in.iterations;
      }
    }
  }
}

TEST(Pkcs12Kdf, EdgesAndRefusals) {
  const SecureBytes password = pkcs12Password(std::string("x"));
  const auto salt = unhex("0102030405060708");
  auto zero = pkcs12Kdf(H::sha1, Pkcs12KeyId::mac, password, salt, 0, 20);
  auto one = pkcs12Kdf(H::sha1, Pkcs12KeyId::mac, password, salt, 1, 20);
  ASSERT_TRUE(zero.has_value());
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(hexOf(*zero), hexOf(*one)) << "0 iterations count as 1";
  // A length of 0 succeeds with an empty key; it is not a refusal.
  auto empty = pkcs12Kdf(H::sha256, Pkcs12KeyId::key, password, salt, 1, 0);
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
  // A longer output begins with the shorter one.
  auto longer = pkcs12Kdf(H::sha1, Pkcs12KeyId::mac, password, salt, 1, 45);
  ASSERT_TRUE(longer.has_value());
  // 45 bytes take three SHA-1 blocks; 40 hex digits are the first 20 bytes, exactly the first
  // block.
  EXPECT_EQ(hexOf(*longer).substr(0, 40), hexOf(*one));
  EXPECT_FALSE(pkcs12Kdf(H::md2, Pkcs12KeyId::key, password, salt, 1, 16).has_value());
}

}  // namespace
