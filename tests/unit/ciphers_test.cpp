/*
 * Tests the block ciphers, RC4, GCM and PKCS#7 padding functions against fixed answers and against
 * OpenSSL driven directly through EVP, and pins down which inputs are refused. Test vectors are
 * hex strings that unhex turns into bytes, and results go back to hex before comparison, so a
 * mismatch prints readable text. Where no fixed answer is given, opensslEncrypt supplies the
 * expected ciphertext. Results are asserted to hold a value before they are dereferenced, and
 * table-driven checks mostly carry the row's name so that a failure points at its case.
 */
#include "crypto/ciphers.h"
#include "crypto_support.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "crypto/ossl.h"
#include "test_util.h"

namespace {

// Copies the bytes into a plain vector first, the type handed to tohex throughout, so that
// SecureBytes results can be compared with the hex strings in the tables.
std::string hexOf(const SecureBytes& b) { return tohex(std::vector<uint8_t>(b.begin(), b.end())); }

// Encryption by OpenSSL, the cipher named as OpenSSL names it, the key length
// set when the cipher takes several; nullopt when it fails.
std::optional<std::vector<uint8_t>> opensslEncrypt(const char* name, const std::vector<uint8_t>& key,
                                                   const std::vector<uint8_t>& iv, const std::vector<uint8_t>& data,
                                                   bool pad) {
  // Must come before the fetch: OpenSSL 3 keeps single DES, RC2 and RC4 in its legacy provider,
  // and fetching them without it gives null.
  loadLegacyProvider();
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, name, nullptr);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // Padding adds at most one block, 16 bytes for the largest block used here, so 32 spare bytes
  // are enough for both writes below.
  std::vector<uint8_t> out(data.size() + 32);
  int n = 0, f = 0;
  // The chain stops at the first step that fails, and the order matters. The cipher is set without
  // a key first, so that the key length can be changed before any key bytes are read; the second
  // init passes a null cipher to keep the one already chosen. Final writes after the n bytes that
  // Update produced.
  const bool ok = cipher != nullptr && ctx != nullptr &&
                  EVP_EncryptInit_ex2(ctx, cipher, nullptr, nullptr, nullptr) == 1 &&
                  EVP_CIPHER_CTX_set_key_length(ctx, static_cast<int>(key.size())) == 1 &&
                  EVP_EncryptInit_ex2(ctx, nullptr, key.data(), iv.empty() ? nullptr : iv.data(), nullptr) == 1 &&
                  EVP_CIPHER_CTX_set_padding(ctx, pad ? 1 : 0) == 1 &&
                  EVP_EncryptUpdate(ctx, out.data(), &n, data.data(), static_cast<int>(data.size())) == 1 &&
                  EVP_EncryptFinal_ex(ctx, out.data() + n, &f) == 1;
  // Both free functions accept null, so success and every kind of failure can share this one exit.
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(cipher);
  if (!ok) return std::nullopt;
  // Cuts the spare room off. With 17 bytes, padding and 16-byte blocks, Update writes 16 and Final
  // 16, so the 49-byte buffer shrinks to 32.
  out.resize(static_cast<size_t>(n + f));
  return out;
}

// One-block and multi-block known answers, run both ways: FIPS 197 C.1-C.3,
// SP 800-38A F.2.1, the GB/T 32907 example, the classic DES example,
// SP 800-67's Triple-DES example, RFC 2268 vectors 2 and 3 (64 effective bits).
TEST(Ciphers, BlockKnownAnswers) {
  // Rows with cbc false leave iv empty, as the ECB functions take none. The RC2 rows go through
  // CBC because RC2 is refused in ECB mode (checked further down); with a zero IV the first block
  // is XORed with zeros, so a one-block CBC answer equals the plain block answer. New rows need
  // lower-case hex, since the strings are compared as text.
  const struct {
    const char* name;
    BlockCipher cipher;
    bool cbc;
    const char* key;
    const char* iv;
    const char* plain;
    const char* encrypted;
  } cases[] = {
      {"AES-128 FIPS 197", BlockCipher::aes128, false, "000102030405060708090a0b0c0d0e0f", "",
       "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"AES-192 FIPS 197", BlockCipher::aes192, false, "000102030405060708090a0b0c0d0e0f1011121314151617", "",
       "00112233445566778899aabbccddeeff", "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {"AES-256 FIPS 197", BlockCipher::aes256, false,
       "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "", "00112233445566778899aabbccddeeff",
       "8ea2b7ca516745bfeafc49904b496089"},
      {"AES-128-CBC SP 800-38A", BlockCipher::aes128, true, "2b7e151628aed2a6abf7158809cf4f3c",
       "000102030405060708090a0b0c0d0e0f",
       "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e5130c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17"
       "ad2b417be66c3710",
       "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b273bed6b8e3c1743b7116e69e222295163ff1caa1681fac09"
       "120eca307586e1a7"},
      {"SM4 GB/T 32907", BlockCipher::sm4, false, "0123456789abcdeffedcba9876543210", "",
       "0123456789abcdeffedcba9876543210", "681edf34d206965e86b3e94f536e4246"},
      {"SM4-CBC one block, zero IV", BlockCipher::sm4, true, "0123456789abcdeffedcba9876543210",
       "00000000000000000000000000000000", "0123456789abcdeffedcba9876543210", "681edf34d206965e86b3e94f536e4246"},
      {"DES", BlockCipher::des, true, "133457799bbcdff1", "0000000000000000", "0123456789abcdef", "85e813540f0ab405"},
      {"Triple-DES SP 800-67", BlockCipher::desEde3, false, "0123456789abcdef23456789abcdef01456789abcdef0123", "",
       "54686520717566636b2062726f776e20666f78206a756d70", "a826fd8ce53b855fcce21c8112256fe668d5c05dd9b6b900"},
      {"RC2 RFC 2268 #2", BlockCipher::rc2_64, true, "ffffffffffffffff", "0000000000000000", "ffffffffffffffff",
       "278b27e42e2f0d49"},
      {"RC2 RFC 2268 #3", BlockCipher::rc2_64, true, "3000000000000000", "0000000000000000", "1000000000000001",
       "30649edf9be7d2c2"},
      {"RC2-128 RFC 2268 #7", BlockCipher::rc2_128, true, "88bca90e90875a7f0f79c384627bafb2", "0000000000000000",
       "0000000000000000", "2269552ab0f85ca6"},
      // Two-key Triple-DES is three-key Triple-DES with K3 = K1 (the answer is
      // that of the three-key cipher with 0123456789abcdef as K3).
      {"Two-key Triple-DES", BlockCipher::desEde, false, "0123456789abcdef23456789abcdef01", "",
       "54686520717566636b2062726f776e20666f78206a756d70", "c44862f70cf2fbdc9077d0909fa91b884cabd61fc58e0cbb"},
  };
  for (const auto& c : cases) {
    const auto key = unhex(c.key);
    const auto iv = unhex(c.iv);
    const auto plain = unhex(c.plain);
    const auto encrypted = unhex(c.encrypted);
    // Neither function pads, so each plaintext must be whole blocks and the output has the same
    // length: the 64-byte AES-CBC text gives 64 bytes, not 80.
    auto enc = c.cbc ? cbcEncrypt(c.cipher, key, iv, plain) : ecbEncrypt(c.cipher, key, plain);
    ASSERT_TRUE(enc.has_value()) << c.name;
    EXPECT_EQ(tohex(*enc), c.encrypted) << c.name;
    // Decrypts the table's ciphertext rather than enc, so the two directions are checked
    // independently and an error mirrored in both can't cancel out.
    auto dec = c.cbc ? cbcDecrypt(c.cipher, key, iv, encrypted) : ecbDecrypt(c.cipher, key, encrypted);
    ASSERT_TRUE(dec.has_value()) << c.name;
    EXPECT_EQ(hexOf(*dec), c.plain) << c.name;
  }
}

// The ciphers PKCS#12's schemes add (RC2 with 40 and 128 effective key bits,
// two-key Triple-DES) against OpenSSL's own CBC encryption.
TEST(Ciphers, Pkcs12CiphersMatchOpenSsl) {
  const struct {
    BlockCipher cipher;
    const char* name;
  } cases[] = {
      {BlockCipher::rc2_40, "RC2-40-CBC"},
      {BlockCipher::rc2_128, "RC2-CBC"},
      {BlockCipher::desEde, "DES-EDE-CBC"},
  };
  // 32 bytes are four whole 8-byte blocks, which lets the same text be encrypted with and without
  // padding.
  const auto plain = unhex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  const auto iv = unhex("a0a1a2a3a4a5a6a7");
  for (const auto& c : cases) {
    std::vector<uint8_t> key(keyLength(c.cipher));
    // Gives key bytes that differ from each other: 0x31, 0x62, and so on, cut to a byte (the sixth
    // is 0x126, kept as 0x26). The two halves of the Triple-DES key must differ, or it would
    // collapse to single DES.
    for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(0x31 * (i + 1));
    // No padding here, because cbcDecrypt leaves any padding in its output and the result is
    // compared with the bare plaintext.
    auto expected = opensslEncrypt(c.name, key, iv, plain, false);
    ASSERT_TRUE(expected.has_value()) << c.name;
    auto dec = cbcDecrypt(c.cipher, key, iv, *expected);
    ASSERT_TRUE(dec.has_value()) << c.name;
    EXPECT_EQ(hexOf(*dec), tohex(plain)) << c.name;
    auto enc = cbcEncryptPadded(c.cipher, key, iv, plain);
    ASSERT_TRUE(enc.has_value()) << c.name;
    // The text already fills its blocks, so padding adds a whole one: 32 bytes become 40 on both
    // sides.
    EXPECT_EQ(tohex(*enc), tohex(*opensslEncrypt(c.name, key, iv, plain, true))) << c.name;
  }
  // RC2-40 is not RC2-128 with a shorter key: the effective key bits differ.
  const std::vector<uint8_t> key5(5, 0x42), key16(16, 0x42);
  // Both calls use the same 5-byte key, and opensslEncrypt sets RC2-CBC's key length to 5, so only
  // the effective key bits can make the outputs differ.
  EXPECT_NE(tohex(*opensslEncrypt("RC2-40-CBC", key5, iv, plain, false)),
            tohex(*opensslEncrypt("RC2-CBC", key5, iv, plain, false)));
  // The data is whole blocks and the IV is right, so the first two refusals come from the key
  // length alone: each RC2 variant takes just its own. The third has the right key length and is
  // refused because RC2 has no ECB mode here.
  EXPECT_FALSE(cbcDecrypt(BlockCipher::rc2_40, key16, iv, plain).has_value());
  EXPECT_FALSE(cbcDecrypt(BlockCipher::rc2_128, key5, iv, plain).has_value());
  EXPECT_FALSE(ecbDecrypt(BlockCipher::rc2_128, key16, plain).has_value());
}

// Padded CBC encryption: every cipher, plaintexts from empty to several
// blocks, against OpenSSL's padded encryption and back through the
// program's own decryption and unpadding.
TEST(Ciphers, CbcEncryptPaddedRoundTrips) {
  const BlockCipher ciphers[] = {BlockCipher::aes128, BlockCipher::aes192,  BlockCipher::aes256,
                                 BlockCipher::sm4,    BlockCipher::desEde3, BlockCipher::desEde,
                                 BlockCipher::des,    BlockCipher::rc2_40,  BlockCipher::rc2_64,
                                 BlockCipher::rc2_128};
  for (BlockCipher c : ciphers) {
    const std::vector<uint8_t> key(keyLength(c), 0x5c);
    const std::vector<uint8_t> iv(blockSize(c), 0x36);
    // The lengths fall on both sides of the 8-byte and 16-byte block boundaries, plus empty and
    // several blocks.
    for (size_t length : {0u, 1u, 7u, 8u, 15u, 16u, 17u, 33u}) {
      std::vector<uint8_t> plain(length);
      for (size_t i = 0; i < length; ++i) plain[i] = static_cast<uint8_t>(i * 7 + 1);
      auto enc = cbcEncryptPadded(c, key, iv, plain);
      ASSERT_TRUE(enc.has_value()) << ossl::cipherName(c, true) << " " << length;
      // Padding always adds between one byte and a full block. With 16-byte blocks, 15 bytes give
      // 16, while 16 and 17 both give 32, and empty text gives 16.
      EXPECT_EQ(enc->size(), (length / blockSize(c) + 1) * blockSize(c));
      auto expected = opensslEncrypt(ossl::cipherName(c, true), key, iv, plain, true);
      ASSERT_TRUE(expected.has_value()) << ossl::cipherName(c, true);
      EXPECT_EQ(tohex(*enc), tohex(*expected)) << ossl::cipherName(c, true) << " " << length;
      auto dec = cbcDecrypt(c, key, iv, *enc);
      ASSERT_TRUE(dec.has_value());
      // pkcs7Unpad only reports the length without the padding; the buffer keeps its size until
      // the resize below.
      auto unpadded = pkcs7Unpad(*dec, blockSize(c));
      ASSERT_TRUE(unpadded.has_value());
      dec->resize(*unpadded);
      EXPECT_EQ(hexOf(*dec), tohex(plain)) << ossl::cipherName(c, true) << " " << length;
    }
  }
  const std::vector<uint8_t> k16(16, 1), iv16(16, 2), iv8(8, 2);
  // Empty plaintext is valid, as the loop shows, so these refusals come from the 8-byte IV and
  // from the 16-byte key given to AES-256.
  EXPECT_EQ(cbcEncryptPadded(BlockCipher::aes128, k16, iv8, {}).error(), CipherFault::rejected);
  EXPECT_EQ(cbcEncryptPadded(BlockCipher::aes256, k16, iv16, {}).error(), CipherFault::rejected);
}

// RFC 6229 (the first 32 bytes of keystream for a 40-bit and a 128-bit key),
// and OpenSSL's RC4 for other key lengths and a long text.
TEST(Rc4, KnownAnswersAndOpenSsl) {
  // RC4 XORs its keystream into the text, so encrypting zeros yields the keystream itself.
  const std::vector<uint8_t> zeros(32, 0);
  const struct {
    const char* key;
    const char* keystream;
  } cases[] = {
      {"0102030405", "b2396305f03dc027ccc3524a0a1118a86982944f18fc82d589c403a47a0d0919"},
      {"0102030405060708090a0b0c0d0e0f10", "9ac7cc9a609d1ef7b2932899cde41b975248c4959014126a6e8a84f11d1a9e1c"},
  };
  for (const auto& c : cases) {
    auto out = rc4(unhex(c.key), zeros);
    ASSERT_TRUE(out.has_value()) << c.key;
    EXPECT_EQ(hexOf(*out), c.keystream) << c.key;
    // Each call starts from a fresh key schedule; otherwise the second run would continue the
    // keystream and not return the zeros.
    auto back = rc4(unhex(c.key), unhex(c.keystream));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(hexOf(*back), tohex(zeros)) << "encrypting twice gives the text back";
  }
  // Longer than RC4's 256-byte state, so its index wraps several times within one text.
  std::vector<uint8_t> text(1000);
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>(i);
  for (size_t length : {1u, 5u, 7u, 16u, 32u, 256u}) {
    std::vector<uint8_t> key(length);
    for (size_t i = 0; i < length; ++i) key[i] = static_cast<uint8_t>(0x80 + i);
    auto out = rc4(key, text);
    ASSERT_TRUE(out.has_value()) << length;
    // The empty IV becomes a null pointer in opensslEncrypt, and the padding flag has no effect on
    // a stream cipher: 1000 bytes in, 1000 out.
    auto expected = opensslEncrypt("RC4", key, {}, text, false);
    ASSERT_TRUE(expected.has_value()) << length;
    EXPECT_EQ(hexOf(*out), tohex(*expected)) << "key of " << length << " bytes";
  }
  // Empty text succeeds with an empty result, whereas an empty key, or one a byte over the limit,
  // is rejected.
  auto empty = rc4(unhex("0102030405"), {});
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
  EXPECT_EQ(rc4({}, text).error(), CipherFault::rejected);
  EXPECT_EQ(rc4(std::vector<uint8_t>(kMaxRc4KeyLength + 1, 1), text).error(), CipherFault::rejected);
}

TEST(Ciphers, Sm4CbcDecryptOfWholeBlocks) {
  const auto key = unhex("0123456789abcdeffedcba9876543210");
  const auto iv = unhex("00000000000000000000000000000000");
  auto dec = cbcDecrypt(BlockCipher::sm4, key, iv, unhex("681edf34d206965e86b3e94f536e4246"));
  ASSERT_TRUE(dec.has_value());
  EXPECT_EQ(hexOf(*dec), "0123456789abcdeffedcba9876543210");
  // One byte short of a block, then a 1-byte IV with a whole block: each call spoils one length of
  // the decryption that succeeded above.
  EXPECT_FALSE(cbcDecrypt(BlockCipher::sm4, key, iv, unhex("681edf34d206965e86b3e94f536e42")).has_value());
  EXPECT_FALSE(cbcDecrypt(BlockCipher::sm4, key, unhex("00"), unhex("681edf34d206965e86b3e94f536e4246")).has_value());
}

// Each row gets one length wrong and keeps the others right for its cipher, so a refusal can be
// traced to that length. Keep this when adding rows.
TEST(Ciphers, WrongLengthsAreRejected) {
  const std::vector<uint8_t> k16(16, 1), k8(8, 1), iv16(16, 2), iv8(8, 2), block16(16, 3), partial(15, 3);
  const struct {
    const char* name;
    BlockCipher cipher;
    std::vector<uint8_t> key, iv, data;
  } cases[] = {
      {"AES-128 with an 8-byte key", BlockCipher::aes128, k8, iv16, block16},
      {"AES-256 with a 16-byte key", BlockCipher::aes256, k16, iv16, block16},
      {"SM4 with an 8-byte IV", BlockCipher::sm4, k16, iv8, block16},
      {"SM4 partial block", BlockCipher::sm4, k16, iv16, partial},
      {"DES with a 16-byte IV", BlockCipher::des, k8, iv16, std::vector<uint8_t>(8, 3)},
      {"RC2 partial block", BlockCipher::rc2_64, k8, iv8, std::vector<uint8_t>(7, 3)},
      {"Triple-DES with an 8-byte key", BlockCipher::desEde3, k8, iv8, std::vector<uint8_t>(8, 3)},
  };
  for (const auto& c : cases) {
    auto r = cbcDecrypt(c.cipher, c.key, c.iv, c.data);
    // Has to stop the test if a value came back, because error() is meaningful only when there is
    // none.
    ASSERT_FALSE(r.has_value()) << c.name;
    EXPECT_EQ(r.error(), CipherFault::rejected) << c.name;
  }
  EXPECT_FALSE(ecbDecrypt(BlockCipher::sm4, k16, partial).has_value());
  // The key and the 8-byte block both fit, so what is refused here is RC2 in ECB mode, not a
  // length.
  EXPECT_FALSE(ecbDecrypt(BlockCipher::rc2_64, k8, std::vector<uint8_t>(8, 3)).has_value());
}

// Zero is a multiple of the block size, so decryption accepts it. Padded data is never empty, and
// it is pkcs7Unpad that refuses the empty result, as its own table shows.
TEST(Ciphers, EmptyDataIsZeroBlocks) {
  auto r = cbcDecrypt(BlockCipher::aes128, std::vector<uint8_t>(16, 1), std::vector<uint8_t>(16, 2), {});
  ASSERT_TRUE(r.has_value());
  EXPECT_TRUE(r->empty());
}

// The GCM paper's test cases 2, 5 (8-byte IV) and 6 (60-byte IV) for AES-128,
// and RFC 8998 appendix A.1 for SM4.
TEST(Gcm, KnownAnswers) {
  const char* k5 = "feffe9928665731c6d6a8f9467308308";
  // 60 bytes, so the last block holds only 12. GCM doesn't pad, and the ciphertext must stay 60
  // bytes long.
  const char* p5 =
      "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657"
      "ba637b39";
  const char* a5 = "feedfacedeadbeeffeedfacedeadbeefabaddad2";
  // GCM uses a 12-byte nonce directly to form its first counter block and hashes any other length,
  // so the 8-byte and 60-byte rows exercise the second path.
  const struct {
    const char* name;
    BlockCipher cipher;
    const char *key, *nonce, *aad, *plain, *encrypted, *tag;
  } cases[] = {
      {"AES test case 2", BlockCipher::aes128, "00000000000000000000000000000000", "000000000000000000000000", "",
       "00000000000000000000000000000000", "0388dace60b6a392f328c2b971b2fe78", "ab6e47d42cec13bdf53a67b21257bddf"},
      {"AES test case 5, 8-byte IV", BlockCipher::aes128, k5, "cafebabefacedbad", a5, p5,
       "61353b4c2806934a777ff51fa22a4755699b2a714fcdc6f83766e5f97b6c742373806900e49f24b22b097544d4896b424989b5e1ebac0f07"
       "c23f4598",
       "3612d2e79e3b0785561be14aaca2fccb"},
      {"AES test case 6, 60-byte IV", BlockCipher::aes128, k5,
       "9313225df88406e555909c5aff5269aa6a7a9538534f7da1e4c303d2a318a728c3c0c95156809539fcf0e2429a6b525416aedbf5a0de6a57"
       "a637b39b",
       a5, p5,
       "8ce24998625615b603a033aca13fb894be9112a5c3a211a8ba262a3cca7e2ca701e4a9a4fba43c90ccdcb281d48c7c6fd62875d2aca41703"
       "4c34aee5",
       "619cc5aefffe0bfa462af43c1699d050"},
      {"SM4 RFC 8998", BlockCipher::sm4, "0123456789abcdeffedcba9876543210", "00001234567800000000abcd", a5,
       "aaaaaaaaaaaaaaaabbbbbbbbbbbbbbbbccccccccccccccccddddddddddddddddeeeeeeeeeeeeeeeeffffffffffffffffeeeeeeeeeeeeeeee"
       "aaaaaaaaaaaaaaaa",
       "17f399f08c67d5ee19d0dc9969c4bb7d5fd46fd3756489069157b282bb200735d82710ca5c22f0ccfa7cbf93d496ac15a56834cbcf98c397"
       "b4024a2691233b8d",
       "83de3541e4c2b58177e065a9bf7b62ec"},
  };
  for (const auto& c : cases) {
    const auto key = unhex(c.key);
    const auto nonce = unhex(c.nonce);
    const auto aad = unhex(c.aad);
    auto sealed = gcmEncrypt(c.cipher, key, nonce, unhex(c.plain), aad);
    ASSERT_TRUE(sealed.has_value()) << c.name;
    EXPECT_EQ(tohex(sealed->ciphertext), c.encrypted) << c.name;
    EXPECT_EQ(tohex(std::vector<uint8_t>(sealed->tag.begin(), sealed->tag.end())), c.tag) << c.name;
    auto opened = gcmDecrypt(c.cipher, key, nonce, unhex(c.encrypted), unhex(c.tag), aad);
    ASSERT_TRUE(opened.has_value()) << c.name;
    EXPECT_EQ(hexOf(*opened), c.plain) << c.name;
    // Flips one bit, turning a leading ab into aa, while key, nonce, ciphertext and aad stay
    // correct. The tag alone must be enough to withhold the plaintext.
    auto badTag = unhex(c.tag);
    badTag[0] ^= 1;
    EXPECT_FALSE(gcmDecrypt(c.cipher, key, nonce, unhex(c.encrypted), badTag, aad).has_value()) << c.name;
  }
}

TEST(Gcm, LongNoncesEmptyTextAndRefusals) {
  const std::vector<uint8_t> key(32, 7);
  const std::vector<uint8_t> longNonce(300, 9);  // beyond what EVP's GCM takes
  const std::vector<uint8_t> plain = {1, 2, 3};
  for (BlockCipher c : {BlockCipher::aes256, BlockCipher::sm4}) {
    // A view of the first keyLength(c) bytes: all 32 for AES-256, 16 for SM4. It owns nothing, so
    // key must outlive it.
    const std::span<const uint8_t> k(key.data(), keyLength(c));
    auto sealed = gcmEncrypt(c, k, longNonce, plain);
    ASSERT_TRUE(sealed.has_value());
    auto opened = gcmDecrypt(c, k, longNonce, sealed->ciphertext, sealed->tag);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(hexOf(*opened), "010203");
    // Empty text still yields a tag that depends on key and nonce, and decryption must accept that
    // tag with no ciphertext.
    auto empty = gcmEncrypt(c, k, longNonce, {});
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(gcmDecrypt(c, k, longNonce, {}, empty->tag).has_value());
  }
  const std::vector<uint8_t> k16(16, 7), tag(16, 0), shortTag(12, 0), nonce(12, 1);
  // In turn: an empty nonce, a 12-byte tag, a cipher with 8-byte blocks where GCM is defined for
  // 16, and a 16-byte key for AES-256. None may return a result.
  EXPECT_FALSE(gcmDecrypt(BlockCipher::aes128, k16, {}, plain, tag).has_value());
  EXPECT_FALSE(gcmDecrypt(BlockCipher::aes128, k16, nonce, plain, shortTag).has_value());
  EXPECT_FALSE(gcmDecrypt(BlockCipher::des, std::vector<uint8_t>(8, 1), nonce, plain, tag).has_value());
  EXPECT_FALSE(gcmDecrypt(BlockCipher::aes256, k16, nonce, plain, tag).has_value());
}

TEST(Pkcs7, UnpaddedLength) {
  // length is what remains once the padding is gone, or nullopt for a refusal. The last byte gives
  // the count p, which must lie between 1 and block, and the last p bytes must all equal p: an
  // ending of 030303 leaves 13 of 16, and sixteen bytes of 10 leave 0.
  const struct {
    const char* data;
    size_t block;
    std::optional<size_t> length;
  } cases[] = {
      {"0102030405060708090a0b0c0d0e0f01", 16, 15},
      {"10101010101010101010101010101010", 16, 0},
      {"0102030405060708090a0b0c0d030303", 16, 13},
      {"0102030405060708090a0b0c0d020303", 16, std::nullopt},  // a pad byte differs
      {"0102030405060708090a0b0c0d0e0f00", 16, std::nullopt},  // zero
      {"0102030405060708090a0b0c0d0e0f11", 16, std::nullopt},  // above the block size
      {"0102030405030303", 8, 5},
      {"0102030405060709", 8, std::nullopt},
      {"", 8, std::nullopt},
      {"01020304050601", 8, std::nullopt},  // not whole blocks
  };
  for (const auto& c : cases) {
    auto length = pkcs7Unpad(unhex(c.data), c.block);
    // Converts the result to the table's type. The condition asks whether a length is present, not
    // whether it is nonzero, so the valid length 0 stays distinct from a refusal.
    EXPECT_EQ(length ? std::optional<size_t>(*length) : std::nullopt, c.length) << c.data;
  }
  // Five bytes need three more, so 03 is added three times; a full block gets another whole block
  // of 08, so that there is always padding to remove.
  EXPECT_EQ(tohex(pkcs7Pad(unhex("0102030405"), 8)), "0102030405030303");
  EXPECT_EQ(tohex(pkcs7Pad(unhex("0102030405060708"), 8)), "01020304050607080808080808080808");
}

TEST(LegacyProvider, LoadsFromOpenSslsOwnDirectory) {
  // DES and RC2 above already needed it; loading again is a no-op.
  EXPECT_TRUE(loadLegacyProvider());
  // Repeated calls must keep reporting success, as opensslEncrypt makes one on every run.
  EXPECT_TRUE(loadLegacyProvider());
}

}  // namespace
