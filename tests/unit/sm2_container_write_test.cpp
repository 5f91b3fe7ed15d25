// The container writer: its bytes are the layout built here from the parts
// (nothing in it is random), and what it writes opens with the reader to the
// same scalar and certificate, for a scalar with leading zero bytes too.
#include "keys/sm2_container_write.h"

#include <gtest/gtest.h>

#include <string>

#include "crypto/digests.h"
#include "crypto_support.h"
#include "der/oids.h"
#include "der/pem.h"
#include "der_build.h"
#include "fixture_files.h"
#include "keys/key_file.h"
#include "keys/sm2_container.h"
#include "test_util.h"

namespace {

using namespace build;
using Bytes = std::vector<uint8_t>;

// The two must belong together: the reader refuses a container whose certificate holds another
// public key.
struct KeyAndCertificate {
  ECPrivateKey key;
  Bytes certificate;
};

KeyAndCertificate sample() {
  auto key = privateKeyFromScalar(Curve::SM2, BigInt::fromUnsigned(unhex("ddd011c04c90c1c6d14f48a0c416a5fe1327b0dc3c2f118980bd5bfb65a752b2")));
  return {*key, fixtureBytes("../../cert/890000001.der")};
}

// The key of tests/fixtures/requests/zero-lead-key.pem: D = 00 00 ...
KeyAndCertificate zeroLead() {
  const Bytes pkcs8 = fixtureDer("requests/zero-lead-key.pem");
  auto key = readPrivateKeyInfo(pkcs8);
  EXPECT_TRUE(key.has_value() && key->ec);
  return {*key->ec, fixtureDer("requests/zero-lead-cert.pem")};
}

// Derives key and IV by hand instead of calling the reader, so a mistake shared by writer and
// reader would still show.
TEST(Sm2ContainerWrite, IsTheLayoutTheReaderTakes) {
  const KeyAndCertificate s = sample();
  const std::string password = "739058";
  Bytes z(password.begin(), password.end());
  z.insert(z.end(), {0, 0, 0, 1});
  const SecureBytes k = sm3(z);
  const Bytes iv(k.begin(), k.begin() + 16), sm4Key(k.begin() + 16, k.end());
  // Padding the scalar to 32 bytes keeps its leading zeros. With the full block of PKCS#7 padding
  // the ciphertext is 48 bytes.
  const Bytes sealed = cbcEncrypt(BlockCipher::sm4, sm4Key, iv, pkcs7Pad(s.key.d().toPadded(32), 16)).value();
  // The writer must name the algorithm as SM4-CBC, though the reader also accepts the plain SM4
  // identifier.
  const Bytes expected = seq({integer(1), seq({oid(oids::kSm2Data), oid(oids::kSm4Cbc), octets(sealed)}),
                              seq({oid(oids::kSm2Data), octets(s.certificate)})});
  // Compared as hex so that a failure prints readable text.
  EXPECT_EQ(tohex(sealSM2Container(s.key, s.certificate, asBytes(password))), tohex(expected));
}

// Round trip through writer and reader, with the scalar, the public key and the certificate's DER
// each compared.
TEST(Sm2ContainerWrite, OpensToTheSameKeyAndCertificate) {
  const KeyAndCertificate zero = zeroLead();
  // Confirms that the fixture still has the property its row is there for; with an ordinary scalar
  // the row would pass and prove nothing about leading zeros.
  ASSERT_EQ(tohex(zero.key.d().toPadded(32)).substr(0, 4), "0000");
  const struct {
    const char* name;
    KeyAndCertificate pair;
    std::string password;
  } rows[] = {
      {"the sample", sample(), "739058"},
      {"a scalar that begins 00 00", zero, "zero-lead"},
      {"the empty password", sample(), ""},
      {"a Chinese password", sample(), "口令测试"},
  };
  // The password goes to both sides as the same raw bytes, so the empty and the non-ASCII one need
  // no special handling here.
  for (const auto& row : rows) {
    const Bytes container = sealSM2Container(row.pair.key, row.pair.certificate, asBytes(row.password));
    auto opened = openSM2Container(asBytes(row.password), container);
    ASSERT_TRUE(opened.has_value()) << row.name << ": " << opened.error().message;
    EXPECT_EQ(opened->key.d(), row.pair.key.d()) << row.name;
    EXPECT_EQ(opened->key.publicKey(), row.pair.key.publicKey()) << row.name;
    EXPECT_EQ(tohex(opened->certificate.der), tohex(row.pair.certificate)) << row.name;
    // One more character changes the derived key and IV, so decryption gives garbage. Should that
    // garbage end in valid padding by chance, the reader's comparison with the certificate's
    // public key still refuses it.
    EXPECT_FALSE(openSM2Container(asBytes(row.password + "x"), container).has_value()) << row.name;
  }
}

}  // namespace
