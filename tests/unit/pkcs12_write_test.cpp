// The PKCS#12 writer: OpenSSL's PKCS12_parse and PKCS12_verify_mac open
// what it writes, in both schemes, with and without certificates; and its
// layout, read whole with the strict reader and its encrypted parts opened
// with decryptPrivateKeyInfo, is the one OpenSSL 3's `openssl pkcs12
// -export` writes.
#include "keys/pkcs12_write.h"

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "base/owned.h"
#include "der/oids.h"
#include "der/reader.h"
#include "der_build.h"
#include "keys/key_encoding.h"
#include "keys/pkcs12.h"
#include "keys/pkcs8_decrypt.h"
#include "test_util.h"

namespace {

using Der = std::vector<uint8_t>;

// A file that doesn't open is a non-fatal failure and gives empty bytes, so the test runs on and
// fails again where those bytes are used. Paths are taken from the fixtures directory and may
// climb out of it, as the sample certificate's does.
Der readFile(const std::string& path) {
  std::ifstream in(std::string(TAVRIK_FIXTURES) + "/" + path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  return Der(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sample key and its certificate; two unrelated certificates as a chain.
ECPrivateKey sampleKey() {
  // The scalar is fixed, so each call gives the same key, and encodings made from separate calls
  // can be compared byte for byte.
  return privateKeyFromScalar(
      Curve::SM2, BigInt::fromUnsigned(unhex("ddd93d4fe2fe5b8260345778b54b4935e73a69b95f416172edddcaa06df2c3c9"))).value();
}
// It has to be the certificate of sampleKey: PKCS12_parse hands back as `cert` the one whose
// public key fits the private key, and puts the others in `ca`.
Der sampleCertificate() { return readFile("../../cert/890000001.der"); }
std::vector<Der> chain() { return {readFile("certs/sm2.der"), readFile("certs/rsa.der")}; }

// Copies the bytes into an ordinary vector, the type that the comparisons, tohex and
// readSafeContents work with here.
Der plain(const SecureBytes& b) { return Der(b.begin(), b.end()); }

// SHA-1 by OpenSSL: the localKeyId OpenSSL gives a key and its certificate.
Der sha1(const Der& data) {
  Der out(SHA_DIGEST_LENGTH);
  SHA1(data.data(), data.size(), out.data());
  return out;
}

// Ties a scheme to the two identifiers that change with it. The PBKDF2 PRF is not among them: the
// layout test expects HMAC-SHA256 under both schemes.
struct SchemeCase {
  const char* name;
  SealScheme scheme;
  oids::Oid cipher;
  oids::Oid macDigest;
};
// Both MAC digests give 32 bytes and both ciphers have 16-byte blocks, so the length checks on the
// HMAC and the IV need no column of their own.
constexpr SchemeCase kSchemes[] = {
    {"aes", SealScheme::aes, oids::kAes256Cbc, oids::kSha256},
    {"sm4", SealScheme::sm4, oids::kSm4Cbc, oids::kSm3},
};

// ---- OpenSSL opens it ----

using Pkcs12 = Owned<PKCS12, PKCS12_free>;

// d2i_PKCS12 moves `p` past what it parsed and doesn't object to bytes after it, so comparing `p`
// with the end is what catches trailing data. On a parse failure the result is null after a
// non-fatal failure.
Pkcs12 opensslRead(const Der& der) {
  const unsigned char* p = der.data();
  Pkcs12 p12(d2i_PKCS12(nullptr, &p, static_cast<long>(der.size())));
  EXPECT_TRUE(p12) << "d2i_PKCS12";
  EXPECT_EQ(p, der.data() + der.size()) << "d2i_PKCS12 read it whole";
  return p12;
}

// With no cipher given, OpenSSL writes a plain PrivateKeyInfo, which can be held against
// encodePrivateKeyInfo's output.
Der opensslPkcs8(EVP_PKEY* key) {
  Owned<BIO, BIO_free> bio(BIO_new(BIO_s_mem()));
  EXPECT_EQ(i2d_PKCS8PrivateKey_bio(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr), 1);
  char* data = nullptr;
  // `data` points into the BIO's own buffer, so the bytes are copied into the result before `bio`
  // goes out of scope and frees them.
  const long n = BIO_get_mem_data(bio.get(), &data);
  return Der(data, data + n);
}

Der certificateDer(X509* cert) {
  // A null `out` makes i2d_X509 allocate the buffer, which is then released with OPENSSL_free. On
  // failure `n` is not positive and `out` stays null, so the result is empty.
  unsigned char* out = nullptr;
  const int n = i2d_X509(cert, &out);
  Der bytes(out, out + (n > 0 ? n : 0));
  OPENSSL_free(out);
  return bytes;
}

// The order of `certificates` carries meaning: the first is the key's own and takes the localKeyId
// and the name, the rest are its chain. An empty list stands for a key without a certificate.
struct ContentCase {
  std::string name;
  ECPrivateKey key;
  std::vector<Der> certificates;
};

std::vector<ContentCase> contentCases() {
  std::vector<Der> withChain = {sampleCertificate()};
  for (const Der& c : chain()) withChain.push_back(c);
  // The P-384 scalar is deliberately short: 0x0123456789abcdef fills 8 of the 48 bytes a P-384
  // private key takes, so 40 leading zero bytes must be written for the encoding to match
  // OpenSSL's.
  return {
      {"key and its certificate", sampleKey(), {sampleCertificate()}},
      {"key, certificate and chain", sampleKey(), withChain},
      {"SM2 key alone", sampleKey(), {}},
      {"P-384 key alone", privateKeyFromScalar(Curve::P384, BigInt::fromUint64(0x0123456789abcdefULL)).value(), {}},
  };
}

TEST(EncodePkcs12, OpenSslParsesKeyAndCertificates) {
  for (const SchemeCase& s : kSchemes) {
    for (const ContentCase& c : contentCases()) {
      // The non-ASCII password matters because it is used in two forms: PBES2 takes its UTF-8
      // bytes, while the PKCS#12 MAC key is derived from it as a BMPString with a two-byte
      // terminator. "密码" is 6 bytes in the first form and 4 plus 2 in the second.
      for (const std::string password : {"secret", "密码"}) {
        // A count of 1 is the DEFAULT in MacData and is left out of the DER, while 2048 is
        // written. Running both shows that OpenSSL reads the file with and without that field.
        for (uint64_t iterations : {1, 2048}) {
          const std::string name =
              std::string(s.name) + ", " + c.name + ", " + password + ", " + std::to_string(iterations);
          const Der pfx = encodePkcs12(c.key, c.certificates, password, {s.scheme, iterations});
          const Pkcs12 p12 = opensslRead(pfx);
          ASSERT_TRUE(p12) << name;
          EXPECT_EQ(PKCS12_verify_mac(p12.get(), password.c_str(), -1), 1) << name;
          // A password that belongs to neither case has to fail, which shows that the MAC depends
          // on the password; it differs from "secret" in one letter's case.
          EXPECT_EQ(PKCS12_verify_mac(p12.get(), "Secret", -1), 0) << name;

          EVP_PKEY* pkey = nullptr;
          X509* cert = nullptr;
          STACK_OF(X509)* ca = nullptr;
          ASSERT_EQ(PKCS12_parse(p12.get(), password.c_str(), &pkey, &cert, &ca), 1) << name;
          // The three results belong to the caller. They go to owners before the next ASSERT,
          // because a failed ASSERT returns from the test at once and would leak them.
          Owned<EVP_PKEY, EVP_PKEY_free> ownedKey(pkey);
          Owned<X509, X509_free> ownedCert(cert);
          // sk_X509_pop_free releases the certificates as well as the stack; freeing the stack
          // alone would leave them allocated. unique_ptr doesn't call the deleter when `ca` is
          // null.
          const auto freeCa = [](STACK_OF(X509) * s) { sk_X509_pop_free(s, X509_free); };
          std::unique_ptr<STACK_OF(X509), decltype(freeCa)> ownedCa(ca, freeCa);

          ASSERT_TRUE(pkey) << name;
          EXPECT_EQ(tohex(opensslPkcs8(pkey)), tohex(plain(encodePrivateKeyInfo(c.key)))) << name;
          if (c.certificates.empty()) {
            EXPECT_EQ(cert, nullptr) << name;
          } else {
            ASSERT_NE(cert, nullptr) << name;
            EXPECT_EQ(certificateDer(cert), c.certificates.front()) << name;
          }
          std::vector<Der> rest;
          // `ca` can still be null when there is nothing besides the key's certificate, hence the
          // test before the stack is read.
          for (int i = 0; ca != nullptr && i < sk_X509_num(ca); ++i)
            rest.push_back(certificateDer(sk_X509_value(ca, i)));
          // begin() + 1 is not valid on an empty vector, so that case takes end() and gives an
          // empty range. With a chain, the three certificates passed in leave the last two
          // expected here, in the same order.
          const std::vector<Der> expected(c.certificates.empty() ? c.certificates.end() : c.certificates.begin() + 1,
                                          c.certificates.end());
          EXPECT_EQ(rest, expected) << name;
        }
      }
    }
  }
}

// ---- the layout, read strictly ----

// EncryptedPrivateKeyInfo-shaped: the PBES2 identifier and the ciphertext,
// as the key bag holds them and as encryptedData holds the certificates.
struct Pbes2Fields {
  std::string prf;
  std::string cipher;
  size_t saltLength = 0;
  int64_t iterations = 0;
};

// Takes a reader over the content of the AlgorithmIdentifier, without its own SEQUENCE header. The
// parts that are the same for both schemes are checked here; the ones a caller has to judge are
// returned.
Pbes2Fields readPbes2(der::Reader algorithm) {
  Pbes2Fields f;
  EXPECT_EQ(algorithm.oid(), oids::kPbes2);
  der::Reader params = algorithm.enter(der::kSequence);
  algorithm.expectEnd();
  der::Reader kdf = params.enter(der::kSequence);
  der::Reader cipher = params.enter(der::kSequence);
  params.expectEnd();
  EXPECT_EQ(kdf.oid(), oids::kPbkdf2);
  der::Reader kdfParams = kdf.enter(der::kSequence);
  kdf.expectEnd();
  f.saltLength = kdfParams.octetString().size();
  f.iterations = kdfParams.int64();
  // The PRF is entered directly after the iteration count, so PBKDF2's optional keyLength must be
  // absent. The PRF itself must be present, since its DEFAULT is HMAC-SHA1 and not the HMAC-SHA256
  // expected by the callers.
  der::Reader prf = kdfParams.enter(der::kSequence);
  kdfParams.expectEnd();
  f.prf = prf.oid();
  prf.element(der::kNull);
  prf.expectEnd();
  f.cipher = cipher.oid();
  // The cipher's parameter is the CBC IV, one block long: 16 bytes for AES and for SM4.
  EXPECT_EQ(cipher.octetString().size(), 16u);
  cipher.expectEnd();
  return f;
}

// The plaintext of an encrypted part, opened by tavrik's PKCS#8 decryptor.
Der open(const der::Element& algorithm, Bytes ciphertext, const std::string& password) {
  // Puts the algorithm, header included, and the ciphertext into the EncryptedPrivateKeyInfo
  // shape. That lets one decryptor open the certificates too, whose ciphertext is stored under [0]
  // and not as an OCTET STRING; their plaintext is then a SafeContents, not a key.
  const Der wrapped = build::seq({Der(algorithm.encoding.begin(), algorithm.encoding.end()),
                                  build::octets(Der(ciphertext.begin(), ciphertext.end()))});
  auto plainText = decryptPrivateKeyInfo(wrapped, asBytes(password));
  EXPECT_TRUE(plainText.has_value()) << plainText.error().message;
  // A failed decryption has been reported by now; the empty result lets the caller go on and fail
  // on its own checks.
  return plainText ? plain(*plainText) : Der{};
}

struct Bag {
  std::string type;
  Der value;                      // the certificate, or the EncryptedPrivateKeyInfo
  std::optional<Der> localKeyId;  // the bag's only attribute, when it has one
};

// SafeContents, each bag read whole: a certBag's x509Certificate, a
// shrouded key bag's EncryptedPrivateKeyInfo, and the attributes.
std::vector<Bag> readSafeContents(const Der& der) {
  der::Status status;
  // The readers entered below all descend from this one, so the single check of `status` at the
  // end answers for the whole parse.
  der::Reader top(der, status);
  der::Reader bags = top.enter(der::kSequence);
  top.expectEnd();
  std::vector<Bag> out;
  while (!bags.atEnd()) {
    Bag bag;
    der::Reader b = bags.enter(der::kSequence);
    bag.type = b.oid();
    der::Reader value = b.enter(der::contextConstructed(0));
    if (bag.type == oids::kCertBag) {
      der::Reader certBag = value.enter(der::kSequence);
      EXPECT_EQ(certBag.oid(), oids::kX509CertificateType);
      der::Reader explicitCert = certBag.enter(der::contextConstructed(0));
      certBag.expectEnd();
      const Bytes cert = explicitCert.octetString();
      explicitCert.expectEnd();
      bag.value.assign(cert.begin(), cert.end());
    } else {
      // `encoding` keeps the SEQUENCE header, which the layout test needs when it enters this
      // value again as an EncryptedPrivateKeyInfo. For a certificate, the OCTET STRING's content
      // is already the full DER.
      const Bytes encoding = value.element(der::kSequence).encoding;
      bag.value.assign(encoding.begin(), encoding.end());
    }
    value.expectEnd();
    // The attribute SET is optional, and its absence leaves localKeyId unset. When present it must
    // hold one localKeyId and nothing else, so a bag that also carries a friendlyName doesn't pass
    // here.
    if (b.peek(der::kSet)) {
      der::Reader attributes = b.enter(der::kSet);
      der::Reader attribute = attributes.enter(der::kSequence);
      attributes.expectEnd();
      EXPECT_EQ(attribute.oid(), oids::kLocalKeyId);
      der::Reader values = attribute.enter(der::kSet);
      attribute.expectEnd();
      const Bytes id = values.octetString();
      values.expectEnd();
      bag.localKeyId = Der(id.begin(), id.end());
    }
    b.expectEnd();
    out.push_back(std::move(bag));
  }
  EXPECT_TRUE(status.ok()) << status.message();
  return out;
}

TEST(EncodePkcs12, LayoutAsOpenSslWritesIt) {
  const std::string password = "secret";
  for (const SchemeCase& s : kSchemes) {
    for (const ContentCase& c : contentCases()) {
      for (uint64_t iterations : {1, 2048}) {
        const std::string name = std::string(s.name) + ", " + c.name + ", " + std::to_string(iterations);
        const Der pfx = encodePkcs12(c.key, c.certificates, password, {s.scheme, iterations});
        // The same SHA-1 of the first certificate is expected on the key's bag and on that
        // certificate's, which is how a reader pairs them. Without certificates there is nothing
        // to hash and the key's bag has no attribute.
        const std::optional<Der> localKeyId =
            c.certificates.empty() ? std::nullopt : std::optional<Der>(sha1(c.certificates.front()));

        // Shared by the readers of the outer structure and of the AuthenticatedSafe, and asserted
        // once after the MacData. The checks in between can therefore fail first on a malformed
        // file.
        der::Status status;
        der::Reader top(pfx, status);
        der::Reader pfxSeq = top.enter(der::kSequence);
        top.expectEnd();
        EXPECT_EQ(pfxSeq.int64(), 3) << name;
        der::Reader authSafe = pfxSeq.enter(der::kSequence);
        der::Reader macData = pfxSeq.enter(der::kSequence);
        pfxSeq.expectEnd();

        // authSafe: data, the AuthenticatedSafe in its OCTET STRING.
        EXPECT_EQ(authSafe.oid(), oids::kPkcs7Data) << name;
        der::Reader authSafeContent = authSafe.enter(der::contextConstructed(0));
        authSafe.expectEnd();
        const Bytes authenticatedSafe = authSafeContent.octetString();
        authSafeContent.expectEnd();
        // The AuthenticatedSafe is DER inside an OCTET STRING, so it needs a reader of its own
        // over those bytes; reusing `status` keeps its errors in the same check.
        der::Reader outer(authenticatedSafe, status);
        der::Reader contentInfos = outer.enter(der::kSequence);
        outer.expectEnd();

        std::vector<Bag> certBags;
        // The certificates' part comes before the key's. With no certificates it is left out
        // altogether, not written empty: contentInfos must end right after the key's part in both
        // cases.
        if (!c.certificates.empty()) {
          // encryptedData: version 0, data, PBES2, [0] IMPLICIT ciphertext.
          der::Reader info = contentInfos.enter(der::kSequence);
          EXPECT_EQ(info.oid(), oids::kPkcs7EncryptedData) << name;
          der::Reader explicitData = info.enter(der::contextConstructed(0));
          info.expectEnd();
          der::Reader encryptedData = explicitData.enter(der::kSequence);
          explicitData.expectEnd();
          EXPECT_EQ(encryptedData.int64(), 0) << name;
          der::Reader encryptedContent = encryptedData.enter(der::kSequence);
          encryptedData.expectEnd();
          EXPECT_EQ(encryptedContent.oid(), oids::kPkcs7Data) << name;
          // Taken as an element because two forms are needed: `content` for readPbes2 and the full
          // `encoding` for open().
          const der::Element algorithm = encryptedContent.element(der::kSequence);
          // IMPLICIT tagging replaces the OCTET STRING's tag, so the ciphertext is the content of
          // a primitive [0] with no inner header to step over.
          const Bytes ciphertext = encryptedContent.element(der::contextPrimitive(0)).content;
          encryptedContent.expectEnd();
          const Pbes2Fields f = readPbes2(encryptedContent.over(algorithm.content));
          EXPECT_EQ(f.prf, oids::kHmacSha256) << name;
          EXPECT_EQ(f.cipher, s.cipher) << name;
          EXPECT_EQ(f.saltLength, 16u) << name;
          EXPECT_EQ(f.iterations, static_cast<int64_t>(iterations)) << name;
          certBags = readSafeContents(open(algorithm, ciphertext, password));
        }

        // data: the SafeContents of the one shrouded key bag.
        der::Reader keyInfo = contentInfos.enter(der::kSequence);
        contentInfos.expectEnd();
        EXPECT_EQ(keyInfo.oid(), oids::kPkcs7Data) << name;
        der::Reader keyContent = keyInfo.enter(der::contextConstructed(0));
        keyInfo.expectEnd();
        const Bytes safeContents = keyContent.octetString();
        keyContent.expectEnd();
        // This SafeContents is not encrypted as a whole: the bag is readable, and the key inside
        // it is protected by its own PBES2 layer, opened further down.
        const std::vector<Bag> keyBags = readSafeContents(Der(safeContents.begin(), safeContents.end()));

        // MacData: DigestInfo { digest with NULL, HMAC }, 8-byte salt, count (DEFAULT 1 left out).
        der::Reader digestInfo = macData.enter(der::kSequence);
        der::Reader digestAlgorithm = digestInfo.enter(der::kSequence);
        EXPECT_EQ(digestAlgorithm.oid(), s.macDigest) << name;
        digestAlgorithm.element(der::kNull);
        digestAlgorithm.expectEnd();
        EXPECT_EQ(digestInfo.octetString().size(), 32u) << name;
        digestInfo.expectEnd();
        EXPECT_EQ(macData.octetString().size(), kPkcs12MacSaltLength) << name;
        // DER leaves out a value equal to its DEFAULT, so the INTEGER must be missing for a count
        // of 1 and present for 2048.
        EXPECT_EQ(macData.peek(der::kInteger), iterations != 1) << name;
        if (iterations != 1) {
          EXPECT_EQ(macData.int64(), static_cast<int64_t>(iterations)) << name;
        }
        macData.expectEnd();
        ASSERT_TRUE(status.ok()) << name << ": " << status.message();

        ASSERT_EQ(certBags.size(), c.certificates.size()) << name;
        for (size_t i = 0; i < certBags.size(); ++i) {
          EXPECT_EQ(certBags[i].type, oids::kCertBag) << name;
          EXPECT_EQ(certBags[i].value, c.certificates[i]) << name << " " << i;
          // The first certificate alone carries the localKeyId; one on a chain certificate would
          // tie it to the key as well.
          EXPECT_EQ(certBags[i].localKeyId, i == 0 ? localKeyId : std::nullopt) << name << " " << i;
        }
        ASSERT_EQ(keyBags.size(), 1u) << name;
        EXPECT_EQ(keyBags[0].type, oids::kPkcs8ShroudedKeyBag) << name;
        EXPECT_EQ(keyBags[0].localKeyId, localKeyId) << name;
        // A status of its own, because `status` was asserted before the key bag's inner structure
        // is read.
        der::Status keyStatus;
        der::Reader shrouded = der::Reader(keyBags[0].value, keyStatus).enter(der::kSequence);
        const der::Element algorithm = shrouded.element(der::kSequence);
        const Bytes ciphertext = shrouded.octetString();
        const Pbes2Fields f = readPbes2(shrouded.over(algorithm.content));
        ASSERT_TRUE(keyStatus.ok()) << name << ": " << keyStatus.message();
        EXPECT_EQ(f.prf, oids::kHmacSha256) << name;
        EXPECT_EQ(f.cipher, s.cipher) << name;
        EXPECT_EQ(f.iterations, static_cast<int64_t>(iterations)) << name;
        EXPECT_EQ(tohex(open(algorithm, ciphertext, password)), tohex(plain(encodePrivateKeyInfo(c.key)))) << name;

        // OpenSSL's DER encoder gives the same bytes back from what it read.
        const Pkcs12 p12 = opensslRead(pfx);
        unsigned char* again = nullptr;
        const int n = i2d_PKCS12(p12.get(), &again);
        // DER has one encoding for a value, so a length or a DEFAULT written otherwise, outside
        // the OCTET STRINGs, would come back from OpenSSL as different bytes.
        EXPECT_EQ(Der(again, again + (n > 0 ? n : 0)), pfx) << name;
        OPENSSL_free(again);
      }
    }
  }
}

// `openssl pkcs12 -export -name`: the name on the key's bag and on its
// certificate's, read back by OpenSSL and by tavrik's reader; OpenSSL's
// encoder writes the same bytes again (the attributes in DER's order).
TEST(EncodePkcs12, FriendlyNameOnTheKeyAndItsCertificate) {
  const std::string password = "secret";
  // A character beyond the BMP goes as a surrogate pair, as tavrik reads it
  // (OpenSSL writes only BMP characters, and leaves such a name out).
  for (const std::string name : {"tavrik key", "导出的密钥", "", "钥匙 \U0001F511"}) {
    // U+1F511 is the one character here beyond the BMP. As a surrogate pair it is D83D DD11:
    // 0x1F511 - 0x10000 = 0xF511, whose upper ten bits are 0x3D and lower ten 0x111.
    const bool bmpOnly = name.find("\U0001F511") == std::string::npos;
    for (const ContentCase& c : contentCases()) {
      const std::string label = c.name + ", \"" + name + "\"";
      const Der pfx = encodePkcs12(c.key, c.certificates, password, {SealScheme::aes, 1}, name);
      const Pkcs12 p12 = opensslRead(pfx);
      ASSERT_TRUE(p12) << label;
      unsigned char* again = nullptr;
      const int n = i2d_PKCS12(p12.get(), &again);
      EXPECT_EQ(Der(again, again + (n > 0 ? n : 0)), pfx) << label;
      OPENSSL_free(again);

      EVP_PKEY* pkey = nullptr;
      X509* cert = nullptr;
      STACK_OF(X509)* ca = nullptr;
      ASSERT_EQ(PKCS12_parse(p12.get(), password.c_str(), &pkey, &cert, &ca), 1) << label;
      Owned<EVP_PKEY, EVP_PKEY_free> ownedKey(pkey);
      Owned<X509, X509_free> ownedCert(cert);
      const auto freeCa = [](STACK_OF(X509) * s) { sk_X509_pop_free(s, X509_free); };
      std::unique_ptr<STACK_OF(X509), decltype(freeCa)> ownedCa(ca, freeCa);
      // PKCS12_parse passes a friendlyName on as the certificate's alias, in UTF-8, and gives no
      // name for the key. The key's name, and the one beyond the BMP, are checked through
      // readPkcs12 instead.
      if (cert != nullptr && bmpOnly) {
        int length = 0;
        // The alias is owned by `cert` and comes with a length, which is used to build the string.
        // For the empty name a non-null alias of length 0 is expected.
        const unsigned char* alias = X509_alias_get0(cert, &length);
        ASSERT_NE(alias, nullptr) << label;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(alias), static_cast<size_t>(length)), name) << label;
      }

      auto read = readPkcs12(pfx, password);
      ASSERT_TRUE(read.has_value()) << label << ": " << read.error().message;
      ASSERT_EQ(read->keys.size(), 1u) << label;
      // friendlyName is optional, so the empty name must come back as a present, empty string,
      // which is different from no name at all.
      EXPECT_EQ(read->keys[0].friendlyName, name) << label;
      ASSERT_EQ(read->certificates.size(), c.certificates.size()) << label;
      for (size_t i = 0; i < read->certificates.size(); ++i) {
        // The name goes on the key's own certificate; the chain's certificates must come back
        // without one.
        EXPECT_EQ(read->certificates[i].friendlyName, i == 0 ? std::optional(name) : std::nullopt) << label << " " << i;
      }
    }
  }
  // Without a name, none is written.
  auto unnamed = readPkcs12(encodePkcs12(sampleKey(), {sampleCertificate()}, password, {SealScheme::sm4, 1}), password);
  ASSERT_TRUE(unnamed.has_value()) << unnamed.error().message;
  // Leaving the argument out has to mean no attribute, not an empty one, on the key and on its
  // certificate.
  EXPECT_EQ(unnamed->keys[0].friendlyName, std::nullopt);
  EXPECT_EQ(unnamed->certificates[0].friendlyName, std::nullopt);
}

TEST(EncodePkcs12, FreshSaltsEachCall) {
  const ECPrivateKey key = sampleKey();
  const std::vector<Der> certificates = {sampleCertificate()};
  for (const SchemeCase& s : kSchemes) {
    // Both calls get identical input, so what differs comes from the writer. The count must be 1
    // for the tail comparison below: with 2048, the INTEGER 02 02 08 00 would follow the salt and
    // the last 8 bytes would hold only half of it.
    const Der a = encodePkcs12(key, certificates, "secret", {s.scheme, 1});
    const Der b = encodePkcs12(key, certificates, "secret", {s.scheme, 1});
    ASSERT_EQ(a.size(), b.size()) << s.name;
    // The MAC's salt is the MacData's OCTET STRING after the 32-byte HMAC:
    // the last 10 bytes with a count of 1 (its INTEGER left out).
    EXPECT_NE(Der(a.end() - 8, a.end()), Der(b.end() - 8, b.end())) << s.name;
    EXPECT_NE(a, b) << s.name;
  }
}

}  // namespace
