// The container opener: one valid container built here from the sample's
// certificate and scalar, one field of it broken per row.
#include "keys/sm2_container.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "crypto/digests.h"
#include "crypto_support.h"
#include "der/oids.h"
#include "der_build.h"
#include "test_util.h"

namespace {

using namespace build;
using Bytes = std::vector<uint8_t>;

// Both seal and Row default to this password, so a row that names none is sealed and opened with
// the same one.
const std::string kPassword = "739058";
// D of the sample container's key (cert/890000001.sm2), whose certificate is
// cert/890000001.der.
const std::string kD = "ddd93d4fe2fe5b8260345778b54b4935e73a69b95f416172edddcaa06df2c3c9";

// Reads the whole DER file, in binary mode so that no byte is translated. A file that cannot be
// opened gives an empty vector and no error, which is why the test asserts that the result is not
// empty.
Bytes sampleCertificate() {
  std::ifstream in(std::string(TAVRIK_FIXTURES) + "/../../cert/890000001.der", std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// SM4-CBC under K = SM3(password || 00000001): IV = K[0..16), key = K[16..32).
Bytes seal(const Bytes& plain, const std::string& password = kPassword) {
  // The KDF input is the password followed by the block counter 1 as four big-endian bytes. Only
  // one block is needed, as SM3's 32 bytes are exactly an IV and a key.
  Bytes z(password.begin(), password.end());
  z.insert(z.end(), {0, 0, 0, 1});
  const SecureBytes k = sm3(z);
  const Bytes iv(k.begin(), k.begin() + 16), key(k.begin() + 16, k.end());
  // The plaintext must come already padded, which lets the padding rows seal a wrong padding of
  // their own. A failed encryption becomes an empty ciphertext, and a row that expects anything
  // but the length error then fails.
  return cbcEncrypt(BlockCipher::sm4, key, iv, plain).value_or(Bytes());
}

// The parts of a container; each row changes one.
struct Parts {
  // The defaults together make a container that opens, so a row names only the field it changes.
  Bytes version = integer(1);
  Bytes keyType = oid(oids::kSm2Data);
  Bytes algorithm = oid(oids::kSm4);
  // Optional rather than plain bytes, so that a row can ask for an empty ciphertext, which differs
  // from asking for the default.
  std::optional<Bytes> sealed = std::nullopt;  // default: the sample scalar, padded and sealed
  uint8_t sealedTag = der::kOctetString;
  Bytes certificateType = oid(oids::kSm2Data);
  std::optional<Bytes> certificate = std::nullopt;  // default: the sample certificate
  // When set, these bytes are the entire input and the other fields are ignored.
  std::optional<Bytes> whole = std::nullopt;
};

// Assembles the DER from the parts, taking the sample's scalar and certificate where a row gives
// none.
Bytes build(const Parts& p) {
  if (p.whole) return *p.whole;
  // The 32-byte scalar gains a full block of sixteen 0x10 bytes, so the default ciphertext is 48
  // bytes.
  const Bytes sealed = p.sealed.value_or(seal(pkcs7Pad(unhex(kD), 16)));
  const Bytes certificate = p.certificate.value_or(sampleCertificate());
  return seq({p.version, seq({p.keyType, p.algorithm, tlv(p.sealedTag, sealed)}),
              seq({p.certificateType, octets(certificate)})});
}

struct Row {
  const char* name;
  Parts parts;
  std::optional<std::string> message;  // nullopt: opens to the sample key
  // Handed to the opener only. The row sealed under another password changes seal's argument and
  // leaves this one alone.
  std::string password = kPassword;
};

TEST(OpenSM2Container, OneFieldBrokenPerRow) {
  const Bytes cert = sampleCertificate();
  // Stops here if the file was not read, since the rows would otherwise fail for a reason
  // unrelated to the field they break.
  ASSERT_FALSE(cert.empty());
  Bytes certWithTrailer = cert;
  // The extra byte lies inside the OCTET STRING, so the container itself stays well formed and the
  // complaint must come from the certificate parser.
  certWithTrailer.push_back(0);
  // A valid scalar, padded with fifteen 0x0f bytes, so decryption and unpadding succeed and only
  // the comparison with the certificate's key can refuse it.
  const Bytes otherScalar = unhex("01");
  // In the padding rows the last byte is the claimed length: 0 and 17 lie outside 1 to 16, while
  // 16 is allowed but the byte before it is 15. A wrong password yields garbage whose last byte
  // happens to fall outside the range. All inputs are fixed, so that result repeats, but another
  // password or scalar there could give a different message.
  const Row rows[] = {
      {"valid", {}, std::nullopt},
      {"SM4-CBC named as such", {.algorithm = oid(oids::kSm4Cbc)}, std::nullopt},
      {"ciphertext under any tag", {.sealedTag = der::contextConstructed(0)}, std::nullopt},
      {"any version", {.version = integer(7)}, std::nullopt},
      {"scalar with a leading zero byte", {.sealed = seal(pkcs7Pad(unhex("00" + kD), 16))}, std::nullopt},

      {"empty input", {.whole = Bytes{}}, "asn1: syntax error: sequence truncated"},
      {"version missing", {.whole = seq({seq({}), seq({})})}, "asn1: structure error: expected integer, found sequence"},
      {"key content type not an OID", {.keyType = null()},
       "asn1: structure error: expected object identifier, found null"},
      {"certificate not an OCTET STRING", {.whole = seq({integer(1), seq({oid(oids::kSm2Data), oid(oids::kSm4),
                                                                        octets({})}),
                                                         seq({oid(oids::kSm2Data), integer(1)})})},
       "asn1: structure error: expected octet string, found integer"},
      {"certificate content type", {.certificateType = oid("1.2.3")}, "cfca: unsupported content type oid <1.2.3>"},
      {"key content type", {.keyType = oid("1.2.4")}, "cfca: unsupported content type oid <1.2.4>"},
      {"algorithm", {.algorithm = oid(oids::kSm4Ecb)}, "cfca: unsupported algorithm <1.2.156.10197.1.104.1>"},
      {"ciphertext empty", {.sealed = Bytes{}}, "padding: src length is not multiple of block size"},
      {"ciphertext of a partial block", {.sealed = Bytes(17, 1)}, "padding: src length is not multiple of block size"},
      {"padding byte zero", {.sealed = seal(cat({unhex(kD), Bytes(15, 0), Bytes{0}}))},
       "padding: invalid padding byte/length"},
      {"padding byte 17", {.sealed = seal(cat({unhex(kD), Bytes(15, 17), Bytes{17}}))},
       "padding: invalid padding byte/length"},
      {"padding bytes differ", {.sealed = seal(cat({unhex(kD), Bytes(14, 16), Bytes{15, 16}}))},
       "padding: inconsistent padding bytes"},
      {"certificate with a byte after it", {.certificate = certWithTrailer}, "x509: trailing data"},
      {"certificate empty", {.certificate = Bytes{}}, "x509: malformed certificate"},
      {"scalar of another key", {.sealed = seal(pkcs7Pad(otherScalar, 16))},
       "cfca: public key and private key do not match"},
      {"sealed under another password", {.sealed = seal(pkcs7Pad(unhex(kD), 16), "123456")},
       "padding: invalid padding byte/length"},
  };
  for (const Row& row : rows) {
    const Bytes input = build(row.parts);
    auto opened = openSM2Container(asBytes(row.password), input);
    // A row with a message must fail with exactly that text; the continue keeps the checks of an
    // opened container away from a failed result.
    if (row.message) {
      ASSERT_FALSE(opened.has_value()) << row.name;
      EXPECT_EQ(opened.error().message, *row.message) << row.name;
      continue;
    }
    ASSERT_TRUE(opened.has_value()) << row.name << ": " << opened.error().message;
    // Padding to 32 bytes gives one fixed form, so the scalar sealed with a leading zero byte
    // compares equal too.
    EXPECT_EQ(tohex(opened->key.d().toPadded(32)), kD) << row.name;
    EXPECT_EQ(std::get<ECPublicKey>(opened->certificate.publicKey), opened->key.publicKey()) << row.name;
  }
}

}  // namespace
