#include "keys/public_key_input.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "der/algorithm_identifier.h"
#include "der/oids.h"
#include "der/reader.h"
#include "text/hex.h"
#include "x509/public_key.h"

namespace {

constexpr std::string_view kPublicKeyLabel = "PUBLIC KEY";


std::unexpected<Error> malformedKey(std::string message) {
  return fail(std::move(message), ErrorKind::malformedPublicKey);
}

// The SubjectPublicKeyInfo's DER: its PUBLIC KEY block, or what decodeFile
// finds in a file without PEM blocks.
Result<DecodedFile> spkiBytes(Bytes file) {
  PemBlocks pem = pemBlocks(file, kMaxPublicKeyPemBlocks);
  if (pem.blocks.empty()) return decodeFile(SecureBytes(file.begin(), file.end()), true);
  for (PemBlock& block : pem.blocks) {
    if (block.label == kPublicKeyLabel) return DecodedFile{std::move(block.body), FileForm::pem, std::move(block.label)};
  }
  return fail("公钥: PEM 块中没有 PUBLIC KEY 块", ErrorKind::notFound);
}

// The names of key algorithms that are not elliptic-curve keys of a curve
// this program knows, for the wrong-kind message.
std::optional<std::string_view> otherKindName(std::string_view oid) {
  if (oid == oids::kRsaPss) return " RSA-PSS ";
  if (oid == oids::kEd25519) return " Ed25519 ";
  if (oid == oids::kEd448) return " Ed448 ";
  if (oid == oids::kX25519) return " X25519 ";
  if (oid == oids::kX448) return " X448 ";
  if (oid == oids::kDsa) return " DSA ";
  if (oid == oids::kSm9 || oid == oids::kSm9Sign || oid == oids::kSm9Encrypt) return " SM9 ";
  return std::nullopt;
}

std::unexpected<Error> notElliptic(std::string_view article) {
  return fail("公钥: 这是" + std::string(article) + "公钥，不是椭圆曲线公钥", ErrorKind::wrongKeyType);
}

bool isCompressed(Bytes octets) { return !octets.empty() && (octets[0] == 0x02 || octets[0] == 0x03); }

}  // namespace

Result<SubjectPublicKey> readSubjectPublicKeyInfo(Bytes file) {
  auto decoded = spkiBytes(file);
  if (!decoded) return std::unexpected(std::move(decoded.error()));

  der::Status status;
  der::Reader in(decoded->der, status);
  der::Reader spki = in.enter(der::kSequence);
  in.expectEnd();
  const der::AlgorithmIdentifier algorithm = der::readAlgorithmIdentifier(spki);
  const der::BitString bits = spki.bitString();
  spki.expectEnd();
  if (status.ok() && bits.unusedBits != 0) status.refuse("the key's BIT STRING has unused bits");
  if (status.failed()) return malformedKey("公钥: SubjectPublicKeyInfo 结构有误: " + status.message());

  SubjectPublicKey out;
  out.form = decoded->form;
  // Some writers label an SM2 key with the SM2 signature scheme's OID: it is
  // read as the SM2 key OID.
  out.sm2SignOid = algorithm.oid == oids::kSm2Sign;
  const std::string oid = out.sm2SignOid ? std::string(oids::kSm2) : algorithm.oid;
  std::vector<uint8_t> octets(bits.bytes.begin(), bits.bytes.end());
  if (oid == oids::kEcPublicKey || oid == oids::kSm2) {
    const auto named = der::parametersOid(algorithm.parameters);
    const auto curve = named ? curveByOid(*named) : std::nullopt;
    if (named && !curve && oid == oids::kEcPublicKey) {
      return fail("公钥: 不支持的椭圆曲线 " + *named, ErrorKind::unsupported);
    }
    if (curve && isCompressed(octets)) {
      // decodePublicKey takes uncompressed points: a compressed one that
      // decompresses is given to it in that form.
      if (auto point = decodePoint(*curve, octets)) {
        octets = uncompressedPoint(*point, coordinateBytes(*curve));
        out.compressed = true;
      }
    }
  } else if (auto name = otherKindName(oid)) {
    return notElliptic(*name);
  } else if (oid != oids::kRsaEncryption) {
    return fail("公钥: 未知的公钥算法 " + oid, ErrorKind::unsupported);
  }

  auto key = decodePublicKey(oid, algorithm.parameters, octets);
  if (!key) return fail(std::move(key.error()).within(ErrorKind::malformedPublicKey));
  if (const auto* rsa = std::get_if<RSAPublicKey>(&*key)) {
    return fail("公钥: 这是 RSA 公钥 (" + std::to_string(rsa->n.bitLength()) + " 位)，不是椭圆曲线公钥",
                ErrorKind::wrongKeyType);
  }
  const auto* ec = std::get_if<ECPublicKey>(&*key);
  if (!ec) return fail("公钥: 未知的公钥算法 " + oid, ErrorKind::unsupported);
  out.key = *ec;
  return out;
}
