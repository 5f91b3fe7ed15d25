// The PKCS#8 and SEC 1 writers: byte for byte what OpenSSL writes for the
// same key (made in the test with OpenSSL's own arithmetic), and read back
// by tavrik's readers.
#include "keys/key_encoding.h"

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <optional>
#include <string>
#include <vector>

#include "base/owned.h"
#include "keys/key_file.h"
#include "keys/sec1_file.h"
#include "test_util.h"

namespace {

using PKey = Owned<EVP_PKEY, EVP_PKEY_free>;
using Bn = Owned<BIGNUM, BN_free>;

struct CurveCase {
  const char* name;
  Curve curve;
  int nid;
  const char* keyType;  // OpenSSL's: SM2 keys are of their own type, as `openssl genpkey -algorithm SM2` makes them
};

const CurveCase kSm2{"SM2", Curve::SM2, NID_sm2, "SM2"};
const CurveCase kP224{"P-224", Curve::P224, NID_secp224r1, "EC"};
const CurveCase kP256{"P-256", Curve::P256, NID_X9_62_prime256v1, "EC"};
const CurveCase kP384{"P-384", Curve::P384, NID_secp384r1, "EC"};
const CurveCase kP521{"P-521", Curve::P521, NID_secp521r1, "EC"};

std::vector<uint8_t> plain(const SecureBytes& b) { return std::vector<uint8_t>(b.begin(), b.end()); }

// OpenSSL's key of scalar `d`, its public point D·G computed by OpenSSL.
PKey opensslKey(const CurveCase& c, const std::vector<uint8_t>& d) {
  Owned<EC_GROUP, EC_GROUP_free> group(EC_GROUP_new_by_curve_name(c.nid));
  Bn priv(BN_bin2bn(d.data(), static_cast<int>(d.size()), nullptr));
  Owned<EC_POINT, EC_POINT_free> point(EC_POINT_new(group.get()));
  EXPECT_EQ(EC_POINT_mul(group.get(), point.get(), priv.get(), nullptr, nullptr, nullptr), 1);
  std::vector<uint8_t> pub(1 + 2 * 66);
  pub.resize(
      EC_POINT_point2oct(group.get(), point.get(), POINT_CONVERSION_UNCOMPRESSED, pub.data(), pub.size(), nullptr));

  Owned<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free> build(OSSL_PARAM_BLD_new());
  OSSL_PARAM_BLD_push_utf8_string(build.get(), OSSL_PKEY_PARAM_GROUP_NAME, OBJ_nid2sn(c.nid), 0);
  OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_PRIV_KEY, priv.get());
  OSSL_PARAM_BLD_push_octet_string(build.get(), OSSL_PKEY_PARAM_PUB_KEY, pub.data(), pub.size());
  Owned<OSSL_PARAM, OSSL_PARAM_free> params(OSSL_PARAM_BLD_to_param(build.get()));
  Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free> ctx(EVP_PKEY_CTX_new_from_name(nullptr, c.keyType, nullptr));
  EVP_PKEY* key = nullptr;
  EXPECT_EQ(EVP_PKEY_fromdata_init(ctx.get()), 1);
  EXPECT_EQ(EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_KEYPAIR, params.get()), 1) << c.name;
  return PKey(key);
}

// What `openssl pkcs8 -topk8 -nocrypt -outform DER` writes.
std::vector<uint8_t> opensslPkcs8(EVP_PKEY* key) {
  Owned<BIO, BIO_free> bio(BIO_new(BIO_s_mem()));
  EXPECT_EQ(i2d_PKCS8PrivateKey_bio(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr), 1);
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio.get(), &data);
  return std::vector<uint8_t>(data, data + n);
}

// What `openssl ec -outform DER` writes: the key's own form, an ECPrivateKey.
std::vector<uint8_t> opensslSec1(EVP_PKEY* key) {
  unsigned char* out = nullptr;
  const int n = i2d_PrivateKey(key, &out);
  EXPECT_GT(n, 0);
  std::vector<uint8_t> bytes(out, out + (n > 0 ? n : 0));
  OPENSSL_free(out);
  return bytes;
}

// A key OpenSSL makes at random, as its scalar in the curve's size.
std::vector<uint8_t> randomScalar(const CurveCase& c) {
  PKey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", OBJ_nid2sn(c.nid)));
  BIGNUM* d = nullptr;
  EXPECT_EQ(EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_PRIV_KEY, &d), 1);
  Bn owned(d);
  std::vector<uint8_t> out(coordinateBytes(c.curve));
  EXPECT_EQ(BN_bn2binpad(d, out.data(), static_cast<int>(out.size())), static_cast<int>(out.size()));
  return out;
}

struct KeyCase {
  std::string name;
  CurveCase curve;
  std::vector<uint8_t> d;  // in the curve's size
};

// Every curve with a key of OpenSSL's making, and scalars whose leading bytes
// are zero (kept in the OCTET STRING), or the largest top byte P-521 allows.
std::vector<KeyCase> keyCases() {
  std::vector<KeyCase> cases = {
      {"SM2 sample key", kSm2, unhex("ddd93d4fe2fe5b8260345778b54b4935e73a69b95f416172edddcaa06df2c3c9")},
      {"SM2, two leading zero bytes", kSm2, unhex("0000e8d1c2b3a4958677685a4b3c2d1e0f1f2e3d4c5b6a798897a6b5c4d3e2f1")},
      {"P-256, one leading zero byte", kP256,
       unhex("00c2b3a4958677685a4b3c2d1e0f1f2e3d4c5b6a798897a6b5c4d3e2f1a0b1c2")},
      {"P-384, leading zeros", kP384,
       unhex("000000a4958677685a4b3c2d1e0f1f2e3d4c5b6a798897a6b5c4d3e2f1a0b1c2d3e4f5061728394a5b6c7d8e9fa0b1c2")},
      {"P-521, top byte 01", kP521,
       unhex("010b30557a9fc4e90e33587da2c7ec11365b80a5caef14395e83a8cdf2173c6186"
             "abd0f51a3f6489aed3f81d42678cb1d6fb20456a8fb4d9fe23486d92b7dc01264b")},
      {"P-521, top bytes 0000", kP521,
       unhex("000030557a9fc4e90e33587da2c7ec11365b80a5caef14395e83a8cdf2173c6186"
             "abd0f51a3f6489aed3f81d42678cb1d6fb20456a8fb4d9fe23486d92b7dc01264b")},
  };
  for (const CurveCase& c : {kSm2, kP224, kP256, kP384, kP521}) {
    cases.push_back({std::string(c.name) + ", made by OpenSSL", c, randomScalar(c)});
  }
  return cases;
}

ECPrivateKey ourKey(const KeyCase& c) { return privateKeyFromScalar(c.curve.curve, BigInt::fromUnsigned(c.d)).value(); }

TEST(KeyEncoding, BytesAreOpenSsls) {
  for (const KeyCase& c : keyCases()) {
    ASSERT_EQ(c.d.size(), coordinateBytes(c.curve.curve)) << c.name;
    const PKey openssl = opensslKey(c.curve, c.d);
    ASSERT_TRUE(openssl) << c.name;
    const ECPrivateKey key = ourKey(c);
    EXPECT_EQ(tohex(plain(encodePrivateKeyInfo(key))), tohex(opensslPkcs8(openssl.get()))) << c.name;
    EXPECT_EQ(tohex(plain(encodeECPrivateKey(key))), tohex(opensslSec1(openssl.get()))) << c.name;
  }
}

TEST(KeyEncoding, TavrikReadsBothFormsBack) {
  for (const KeyCase& c : keyCases()) {
    const ECPrivateKey key = ourKey(c);
    const bool sm2 = c.curve.curve == Curve::SM2;

    auto info = readPrivateKeyInfo(plain(encodePrivateKeyInfo(key)));
    ASSERT_TRUE(info.has_value()) << c.name << ": " << info.error().message;
    EXPECT_EQ(info->kind, sm2 ? PrivateKeyKind::SM2 : PrivateKeyKind::EC) << c.name;
    ASSERT_TRUE(info->ec) << c.name;
    EXPECT_EQ(info->ec->d(), key.d()) << c.name;
    EXPECT_EQ(info->ec->publicKey(), key.publicKey()) << c.name;

    const std::vector<uint8_t> sec1 = plain(encodeECPrivateKey(key));
    auto ec = readECPrivateKey(sec1, std::nullopt);
    ASSERT_TRUE(ec.has_value()) << c.name << ": " << ec.error().message;
    EXPECT_EQ(ec->d(), key.d()) << c.name;
    EXPECT_EQ(ec->publicKey(), key.publicKey()) << c.name;

    // The key-file reader reads it whole and checks the stored point.
    auto file = readSec1Key(sec1);
    ASSERT_TRUE(file.has_value()) << c.name << ": " << file.error().message;
    EXPECT_TRUE(file->publicKeyStored) << c.name;
    EXPECT_FALSE(file->curveFromParameters) << c.name;
    EXPECT_EQ(file->key.d(), key.d()) << c.name;
  }
}

}  // namespace
