#include "keys/key_file.h"

#include "keys/pkcs8_decrypt.h"
#include "der/reader.h"
#include "os/files.h"
#include "der/pem.h"
#include "crypto/secure_bytes.h"

namespace {

constexpr std::string_view kSM2 = "1.2.156.10197.1.301";
constexpr std::string_view kECPublicKey = "1.2.840.10045.2.1";
constexpr std::string_view kRSA = "1.2.840.113549.1.1.1";
constexpr std::string_view kEd25519 = "1.3.101.112";
constexpr std::string_view kX25519 = "1.3.101.110";
constexpr std::string_view kSM9 = "1.2.156.10197.1.302";
constexpr std::string_view kSM9Sign = "1.2.156.10197.1.302.1";
constexpr std::string_view kSM9Encrypt = "1.2.156.10197.1.302.3";

// Names of the reading operation of each format, for the wrong-format messages.
constexpr std::string_view kECForm = "readECPrivateKey";
constexpr std::string_view kPKCS1Form = "readPKCS1PrivateKey";
constexpr std::string_view kPKCS8Form = "readPrivateKeyInfo";

std::unexpected<Error> wrongFormat(std::string_view operation) {
  return fail("x509: failed to parse private key (use " + std::string(operation) + " instead for this key format)");
}

std::unexpected<Error> asn1Failure(const der::Error& e) { return fail(der::asn1Message(e)); }

struct PrivateKeyInfoFields {
  std::string algorithm;
  std::optional<der::Element> parameters;
  std::span<const uint8_t> privateKey;
};

der::Parsed<PrivateKeyInfoFields> readPKCS8Structure(std::span<const uint8_t> bytes) {
  der::Reader in(bytes);
  auto seq = in.read(der::kSequence);
  if (!seq) return std::unexpected(seq.error());
  auto version = seq->readBigInt();  // any value
  if (!version) return std::unexpected(version.error());
  auto alg = seq->read(der::kSequence);
  if (!alg) return std::unexpected(alg.error());
  PrivateKeyInfoFields f;
  auto oid = alg->readOid();
  if (!oid) return std::unexpected(oid.error());
  f.algorithm = *oid;
  if (!alg->empty()) {
    auto params = alg->readElement();
    if (!params) return std::unexpected(params.error());
    f.parameters = *params;
  }
  auto key = seq->readOctetString();
  if (!key) return std::unexpected(key.error());
  f.privateKey = *key;
  return f;
}

struct ECPrivateKeyFields {
  int64_t version = 0;
  std::span<const uint8_t> privateKey;
  std::optional<std::string> curve;
};

der::Parsed<ECPrivateKeyFields> readSEC1Structure(std::span<const uint8_t> bytes) {
  der::Reader in(bytes);
  auto seq = in.read(der::kSequence);
  if (!seq) return std::unexpected(seq.error());
  ECPrivateKeyFields f;
  auto version = seq->readInt64();
  if (!version) return std::unexpected(version.error());
  f.version = *version;
  auto key = seq->readOctetString();
  if (!key) return std::unexpected(key.error());
  f.privateKey = *key;
  auto params = seq->readOptional(der::contextConstructed(0));
  if (!params) return std::unexpected(params.error());
  if (*params) {
    der::Reader p((*params)->content);
    auto oid = p.readOid();
    if (!oid) return std::unexpected(oid.error());
    f.curve = *oid;
  }
  auto pub = seq->readOptional(der::contextConstructed(1));  // read and not used
  if (!pub) return std::unexpected(pub.error());
  if (*pub) {
    der::Reader p((*pub)->content);
    auto bits = p.readBitString();
    if (!bits) return std::unexpected(bits.error());
  }
  return f;
}

// RFC 8017 RSAPrivateKey: version and eight integers.
der::Parsed<bool> readPKCS1Structure(std::span<const uint8_t> bytes) {
  der::Reader in(bytes);
  auto seq = in.read(der::kSequence);
  if (!seq) return std::unexpected(seq.error());
  auto version = seq->readInt64();
  if (!version) return std::unexpected(version.error());
  for (int i = 0; i < 8; ++i) {  // n, e, d, p, q, dP, dQ, qInv
    auto v = seq->readBigInt();
    if (!v) return std::unexpected(v.error());
  }
  return true;
}

// The algorithm parameters as a curve hint: an OID, else none.
std::optional<std::string> curveHint(const std::optional<der::Element>& params) {
  if (!params || params->tag != der::kOid) return std::nullopt;
  auto oid = der::parseOid(params->content);
  if (!oid) return std::nullopt;
  return *oid;
}

Result<PrivateKey> readSM9Key(const PrivateKeyInfoFields& f) {
  PrivateKey key{PrivateKeyKind::SM9SignUser, std::nullopt};
  if (f.algorithm == kSM9Sign) {
    key.kind = PrivateKeyKind::SM9SignUser;
  } else if (f.algorithm == kSM9Encrypt) {
    key.kind = PrivateKeyKind::SM9EncryptUser;
  } else {
    // The generic SM9 OID: the parameters say which master key this is.
    der::Reader p(f.parameters ? f.parameters->encoding : std::span<const uint8_t>());
    auto which = p.readOid();
    if (!which) return asn1Failure(which.error());
    if (*which == kSM9Sign) key.kind = PrivateKeyKind::SM9SignMaster;
    else if (*which == kSM9Encrypt) key.kind = PrivateKeyKind::SM9EncryptMaster;
    else return fail("not support yet");
  }
  // The key body is one DER element; it is not used further.
  der::Reader body(f.privateKey);
  auto e = body.readElement();
  if (!e) return asn1Failure(e.error());
  return key;
}

// RFC 8410 CurvePrivateKey: an OCTET STRING of 32 bytes.
Result<PrivateKey> readCurve25519Key(const PrivateKeyInfoFields& f, PrivateKeyKind kind, std::string_view name) {
  der::Reader body(f.privateKey);
  auto k = body.readOctetString();
  if (!k) return fail("x509: failed to parse " + std::string(name) + " private key: " + der::asn1Message(k.error()));
  if (k->size() != 32) {
    return fail("x509: invalid " + std::string(name) + " private key length: " + std::to_string(k->size()));
  }
  return PrivateKey{kind, std::nullopt};
}

}  // namespace

Result<ECPrivateKey> readECPrivateKey(std::span<const uint8_t> der, const std::optional<std::string>& curveHint) {
  auto f = readSEC1Structure(der);
  if (!f) {
    if (readPKCS8Structure(der)) return wrongFormat(kPKCS8Form);
    if (readPKCS1Structure(der)) return wrongFormat(kPKCS1Form);
    return fail("x509: failed to parse EC private key: " + der::asn1Message(f.error()));
  }
  if (f->version != 1) return fail("x509: unknown EC private key version " + std::to_string(f->version));
  const std::optional<std::string>& oid = curveHint ? curveHint : f->curve;
  std::optional<Curve> curve = oid ? curveByOid(*oid) : std::nullopt;
  if (!curve) return fail("x509: unknown elliptic curve");
  ECPrivateKey key;
  key.d = BigInt::fromUnsigned(f->privateKey);
  key.d.markSecret();
  if (!(key.d < curveOrder(*curve))) return fail("x509: invalid elliptic curve private key value");
  key.publicKey = multiplyBase(*curve, key.d);
  return key;
}

Result<PrivateKey> readPrivateKeyInfo(std::span<const uint8_t> der) {
  auto f = readPKCS8Structure(der);
  if (!f) {
    if (readSEC1Structure(der)) return wrongFormat(kECForm);
    if (readPKCS1Structure(der)) return wrongFormat(kPKCS1Form);
    return asn1Failure(f.error());
  }
  const std::string& alg = f->algorithm;
  if (alg == kSM2 || alg == kECPublicKey) {
    bool sm2Oid = alg == kSM2;
    auto ec = readECPrivateKey(f->privateKey, curveHint(f->parameters));
    if (!ec) {
      return std::unexpected(wrap(sm2Oid ? "x509: failed to parse SM2 private key embedded in PKCS#8"
                                         : "x509: failed to parse EC private key embedded in PKCS#8",
                                  ec.error()));
    }
    bool onSM2 = ec->publicKey.curve == Curve::SM2;
    if (sm2Oid && !onSM2) return fail("x509: unsupported SM2 curve");
    return PrivateKey{onSM2 ? PrivateKeyKind::SM2 : PrivateKeyKind::EC, std::move(*ec)};
  }
  if (alg == kSM9 || alg == kSM9Sign || alg == kSM9Encrypt) return readSM9Key(*f);
  if (alg == kRSA) {
    auto rsa = readPKCS1Structure(f->privateKey);
    if (!rsa) {
      return fail("x509: failed to parse RSA private key embedded in PKCS#8: " + der::asn1Message(rsa.error()));
    }
    return PrivateKey{PrivateKeyKind::RSA, std::nullopt};
  }
  if (alg == kEd25519) return readCurve25519Key(*f, PrivateKeyKind::Ed25519, "Ed25519");
  if (alg == kX25519) return readCurve25519Key(*f, PrivateKeyKind::X25519, "X25519");
  return fail("x509: PKCS#8 wrapping contained private key with unknown algorithm: " + alg);
}

Result<SM2PrivateKey> parseKeyFile(const std::string& filePath, const std::string& password) {
  auto file = readWholeFile(filePath);
  if (!file) return std::unexpected(wrap("读取文件失败", file.error()));
  std::vector<uint8_t> input;
  if (auto pem = firstPemBlock(*file)) input = std::move(*pem);
  else input = std::move(*file);

  Result<PrivateKey> key = [&]() -> Result<PrivateKey> {
    if (password.empty()) return readPrivateKeyInfo(input);
    SecureBytes pass(password.begin(), password.end());
    auto plain = decryptPrivateKeyInfo(input, pass);
    if (!plain) return std::unexpected(plain.error());
    return readPrivateKeyInfo(*plain);
  }();
  if (!key) return std::unexpected(wrap("解析私钥文件失败", key.error()));
  if (key->kind != PrivateKeyKind::SM2) {
    return std::unexpected(wrap("解析私钥文件失败", Error{"pkcs8: unexpected key type"}));
  }
  SM2PrivateKey out;
  out.publicKey = std::move(key->ec->publicKey);
  out.d = std::move(key->ec->d);
  return out;
}
