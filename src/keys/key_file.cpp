#include "keys/key_file.h"

#include "crypto/curve25519.h"
#include "base/secure_bytes.h"
#include "der/algorithm_identifier.h"
#include "der/oids.h"
#include "der/pem.h"
#include "keys/pkcs8_decrypt.h"
#include "os/files.h"

namespace {

// Names of the reading operation of each format, for the wrong-format messages.
constexpr std::string_view kECForm = "readECPrivateKey";
constexpr std::string_view kPKCS1Form = "readPKCS1PrivateKey";  // each names a function of this file
constexpr std::string_view kPKCS8Form = "readPrivateKeyInfo";

constexpr std::string_view kInvalidScalar = "x509: invalid elliptic curve private key value";

std::unexpected<Error> wrongFormat(std::string_view operation) {
  return fail("x509: failed to parse private key (use " + std::string(operation) + " instead for this key format)");
}

// PrivateKeyInfo (RFC 5208): version (any value), the algorithm and the key.
// What follows the key (attributes, a version 2 public key) and what follows
// the structure are not read: such keys are read as their version 1 core.
struct PrivateKeyInfoFields {
  der::AlgorithmIdentifier algorithm;
  Bytes privateKey;
};

PrivateKeyInfoFields readPkcs8Fields(der::Reader& in) {
  der::Reader seq = in.enter(der::kSequence);
  seq.integer();  // version
  PrivateKeyInfoFields f;
  f.algorithm = der::readAlgorithmIdentifier(seq);
  f.privateKey = seq.octetString();
  return f;
}

// The SEC 1 grammar as a key inside PKCS#8 is read, for the probes of the
// wrong-format messages.
void readSec1AsKeyFile(der::Reader& in) { readSec1Fields(in, Sec1Reading::keyFile); }

// RSAPrivateKey (RFC 8017): version and eight integers, checked for their
// syntax only; the modulus and the public exponent are kept.
struct Pkcs1Fields {
  Bytes modulus;
  Bytes publicExponent;
};

Pkcs1Fields readPkcs1Fields(der::Reader& in) {
  der::Reader seq = in.enter(der::kSequence);
  seq.int64();
  Pkcs1Fields f;
  f.modulus = seq.integer();
  f.publicExponent = seq.integer();
  for (int i = 0; i < 6; ++i) seq.integer();  // d, p, q, dP, dQ, qInv
  return f;
}

template <class Read>
bool parsesAs(Bytes bytes, Read read) {
  der::Status status;
  der::Reader in(bytes, status);
  read(in);
  return status.ok();
}

// The error for bytes that do not read as the format asked for: when they
// are `other` or a PKCS#1 key, that format is named; else `otherwise`.
template <class Read>
std::unexpected<Error> wrongFormatOr(Bytes bytes, Read other, std::string_view otherName, std::string otherwise) {
  if (parsesAs(bytes, other)) return wrongFormat(otherName);
  if (parsesAs(bytes, readPkcs1Fields)) return wrongFormat(kPKCS1Form);
  return fail(std::move(otherwise));
}

// The key of one of the SM9 OIDs: the generic one names the master key's
// kind in its parameters.
Result<PrivateKey> readSm9Key(const PrivateKeyInfoFields& f) {
  der::Status status;
  PrivateKey key{PrivateKeyKind::SM9SignUser, std::nullopt};
  if (f.algorithm.oid == oids::kSm9Encrypt) {
    key.kind = PrivateKeyKind::SM9EncryptUser;
  } else if (f.algorithm.oid == oids::kSm9) {
    const std::string which = der::parametersReader(f.algorithm.parameters, status).oid();
    if (status.failed()) return fail(status.message());
    if (which == oids::kSm9Sign) key.kind = PrivateKeyKind::SM9SignMaster;
    else if (which == oids::kSm9Encrypt) key.kind = PrivateKeyKind::SM9EncryptMaster;
    else return fail("not support yet", ErrorKind::unsupported);
  }
  der::Reader(f.privateKey, status).element();  // one DER element, not used further
  return status.result(std::move(key));
}

// RFC 8410 CurvePrivateKey: an OCTET STRING of 32 bytes; its public key is
// derived.
Result<PrivateKey> readCurve25519Key(const PrivateKeyInfoFields& f, PrivateKeyKind kind, std::string_view name) {
  der::Status status;
  const Bytes k = der::Reader(f.privateKey, status).octetString();
  if (status.failed()) return fail("x509: failed to parse " + std::string(name) + " private key: " + status.message());
  if (k.size() != 32) return fail("x509: invalid " + std::string(name) + " private key length: " + std::to_string(k.size()));
  PrivateKey key{kind, std::nullopt};
  key.curve25519 = curve25519PublicKey(kind == PrivateKeyKind::Ed25519 ? Curve25519Kind::ed25519 : Curve25519Kind::x25519, k);
  return key;
}

// What a PrivateKeyInfo holds before its scalar is made a key: the scalar
// of an elliptic-curve key (D < n, zero not refused yet) and the words in
// front of its faults.
struct InfoContents {
  PrivateKeyKind kind = PrivateKeyKind::EC;
  std::optional<ECScalar> scalar;
  std::string_view ecPrefix;
  int modulusBits = 0;
  std::optional<RSAPublicKey> rsa = std::nullopt;
  std::optional<std::array<uint8_t, 32>> curve25519 = std::nullopt;
  bool sm2SignOid = false;
};

Result<InfoContents> readEcKey(const PrivateKeyInfoFields& f) {
  const bool sm2SignOid = f.algorithm.oid == oids::kSm2Sign;
  const bool sm2Oid = f.algorithm.oid == oids::kSm2 || sm2SignOid;
  const std::string_view prefix =
      sm2Oid ? "x509: failed to parse SM2 private key embedded in PKCS#8" : "x509: failed to parse EC private key embedded in PKCS#8";
  auto ec = readECPrivateKeyScalar(f.privateKey, der::parametersOid(f.algorithm.parameters));
  if (!ec) return std::unexpected(wrap(prefix, ec.error()));
  const bool onSm2 = ec->curve == Curve::SM2;
  if (sm2Oid && !onSm2) return fail("x509: unsupported SM2 curve");
  return InfoContents{onSm2 ? PrivateKeyKind::SM2 : PrivateKeyKind::EC, std::move(*ec), prefix, 0, std::nullopt, std::nullopt, sm2SignOid};
}

// Which OIDs name an SM2 key: the two key OIDs, and for the newer commands
// also the signature scheme's.
enum class Sm2Oids { keyOnly, withSignatureScheme };

Result<InfoContents> readInfo(Bytes der, Sm2Oids sm2Oids) {
  der::Status status;
  der::Reader in(der, status);
  const PrivateKeyInfoFields f = readPkcs8Fields(in);
  if (status.failed()) return wrongFormatOr(der, readSec1AsKeyFile, kECForm, status.message());
  const std::string& algorithm = f.algorithm.oid;
  if (algorithm == oids::kSm2 || algorithm == oids::kEcPublicKey ||
      (algorithm == oids::kSm2Sign && sm2Oids == Sm2Oids::withSignatureScheme)) {
    return readEcKey(f);
  }
  const auto other = [](Result<PrivateKey> key) -> Result<InfoContents> {
    if (!key) return std::unexpected(std::move(key.error()));
    return InfoContents{key->kind, std::nullopt, {}, key->modulusBits, std::nullopt, key->curve25519};
  };
  if (algorithm == oids::kSm9 || algorithm == oids::kSm9Sign || algorithm == oids::kSm9Encrypt) return other(readSm9Key(f));
  if (algorithm == oids::kRsaEncryption) {
    auto rsa = readPKCS1PrivateKey(f.privateKey);
    if (!rsa) return fail(wrap("x509: failed to parse RSA private key embedded in PKCS#8", rsa.error()));
    return InfoContents{PrivateKeyKind::RSA, std::nullopt, {}, rsa->modulusBits, std::move(rsa->publicKey), std::nullopt};
  }
  if (algorithm == oids::kEd25519) return other(readCurve25519Key(f, PrivateKeyKind::Ed25519, "Ed25519"));
  if (algorithm == oids::kX25519) return other(readCurve25519Key(f, PrivateKeyKind::X25519, "X25519"));
  return fail("x509: PKCS#8 wrapping contained private key with unknown algorithm: " + algorithm,
              ErrorKind::unsupported);
}

// The plain PrivateKeyInfo of the file, decrypted first under a non-empty
// password.
Result<InfoContents> readKey(Bytes input, const std::string& password) {
  if (password.empty()) return readInfo(input, Sm2Oids::keyOnly);
  const SecureBytes pass(password.begin(), password.end());
  auto plain = decryptPrivateKeyInfo(input, pass);
  if (!plain) return std::unexpected(plain.error());
  return readInfo(*plain, Sm2Oids::keyOnly);
}

}  // namespace

Sec1Fields readSec1Fields(der::Reader& in, Sec1Reading reading) {
  const bool whole = reading == Sec1Reading::whole;
  der::Reader seq = in.enter(der::kSequence);
  Sec1Fields f;
  f.version = seq.int64();
  f.scalar = seq.octetString();
  if (auto params = seq.optional(der::contextConstructed(0))) {
    der::Reader inner = seq.over(params->content);
    if (whole) {
      f.parameters = inner.element();
      inner.expectEnd();
      if (f.parameters->tag == der::kOid) f.curve = der::Reader(f.parameters->encoding, in.status()).oid();
    } else {
      f.curve = inner.oid();
    }
  }
  if (auto pub = seq.optional(der::contextConstructed(1))) {
    der::Reader inner = seq.over(pub->content);
    f.publicKey = inner.bitString();
    if (whole) inner.expectEnd();
  }
  f.trailing = whole && in.status().ok() && !in.atEnd();
  return f;
}

Result<ECScalar> ecScalarOf(const Sec1Fields& f, const std::optional<std::string>& curveHint) {
  if (f.version != 1) return fail("x509: unknown EC private key version " + std::to_string(f.version));
  const std::optional<std::string>& named = curveHint ? curveHint : f.curve;
  const std::optional<Curve> curve = named ? curveByOid(*named) : std::nullopt;
  if (!curve) return fail("x509: unknown elliptic curve", ErrorKind::unsupported);
  BigInt d = BigInt::fromUnsigned(f.scalar);
  d.markSecret();
  if (!(d < curveOrder(*curve))) return fail(std::string(kInvalidScalar));
  return ECScalar{*curve, std::move(d)};
}

Result<ECScalar> readECPrivateKeyScalar(Bytes der, const std::optional<std::string>& curveHint) {
  der::Status status;
  der::Reader in(der, status);
  const Sec1Fields f = readSec1Fields(in, Sec1Reading::keyFile);
  if (status.failed()) {
    return wrongFormatOr(der, readPkcs8Fields, kPKCS8Form, "x509: failed to parse EC private key: " + status.message());
  }
  return ecScalarOf(f, curveHint);
}

Result<ECPrivateKey> privateKeyOfScalar(ECScalar scalar) {
  auto key = privateKeyFromScalar(scalar.curve, std::move(scalar.d));
  if (!key) return fail(std::string(kInvalidScalar));
  return std::move(*key);
}

Result<ECPrivateKey> readECPrivateKey(Bytes der, const std::optional<std::string>& curveHint) {
  auto scalar = readECPrivateKeyScalar(der, curveHint);
  if (!scalar) return std::unexpected(std::move(scalar.error()));
  return privateKeyOfScalar(std::move(*scalar));
}

Result<RSAPrivateKeyFacts> readPKCS1PrivateKey(Bytes der) {
  der::Status status;
  der::Reader in(der, status);
  const Pkcs1Fields f = readPkcs1Fields(in);
  if (status.failed()) return fail(status.message());
  BigInt n = BigInt::fromSigned(f.modulus);
  const int bits = n.bitLength();
  return RSAPrivateKeyFacts{bits, RSAPublicKey{std::move(n), BigInt::fromSigned(f.publicExponent)}};
}

Result<PrivateKey> readPrivateKeyInfo(Bytes der) {
  auto read = readInfo(der, Sm2Oids::withSignatureScheme);
  if (!read) return std::unexpected(std::move(read.error()));
  PrivateKey key{read->kind, std::nullopt, read->modulusBits, std::move(read->rsa), read->curve25519, read->sm2SignOid};
  if (read->scalar) {
    auto ec = privateKeyFromScalar(read->scalar->curve, std::move(read->scalar->d));
    if (!ec) return fail(wrap(read->ecPrefix, Error{std::string(kInvalidScalar)}));
    key.ec = std::move(*ec);
  }
  return key;
}

Result<SM2PrivateKey> parseKeyFile(const std::string& filePath, const std::string& password) {
  auto file = readInputFile(filePath);
  if (!file) return std::unexpected(file.error());
  const SecureBytes input = decodeFile(std::move(*file), false).der;
  auto key = readKey(input, password);
  if (!key) return fail(wrap("解析私钥文件失败", key.error()).within(ErrorKind::malformedKey));
  if (key->kind != PrivateKeyKind::SM2) {
    return fail(wrap("解析私钥文件失败", Error{"pkcs8: unexpected key type", ErrorKind::wrongKeyType}));
  }
  // The reports of this command show D = 0 too, with the point at infinity.
  return SM2PrivateKey::ofScalar(std::move(key->scalar->d));
}
