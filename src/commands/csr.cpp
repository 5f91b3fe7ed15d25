// csr: a PKCS#10 certification request for a key, signed with it (SM2 with
// SM3 and the SM2 identifier, or ECDSA), for the subject and subject
// alternative names typed.
#include "commands/commands.h"
#include "commands/key_sources.h"
#include "crypto/signatures.h"
#include "crypto/sm2.h"
#include "der/oids.h"
#include "display/algorithm_names.h"
#include "keys/pkcs10.h"
#include "x509/public_key.h"
#include "x509/request_names.h"

namespace {

// How a key of each curve signs its request.
struct Signer {
  std::string_view oid;
  HashAlgorithm hash;
};

Signer signerOf(Curve curve) {
  switch (curve) {
    case Curve::SM2: return {oids::kSm2WithSm3, HashAlgorithm::sm3};
    case Curve::P224: return {oids::kEcdsaWithSha224, HashAlgorithm::sha224};
    case Curve::P256: return {oids::kEcdsaWithSha256, HashAlgorithm::sha256};
    case Curve::P384: return {oids::kEcdsaWithSha384, HashAlgorithm::sha384};
    case Curve::P521: return {oids::kEcdsaWithSha512, HashAlgorithm::sha512};
  }
  return {oids::kSm2WithSm3, HashAlgorithm::sm3};
}

// The signature of `info` by the key: SM2 under `id`, else ECDSA. The
// identifier's length and the curve are checked before; an SM2 scalar of
// n - 1 signs nothing.
Result<std::vector<uint8_t>> signInfo(const ECPrivateKey& key, Bytes id, Bytes info) {
  if (key.curve() != Curve::SM2) {
    auto signature = ecdsaSign(key, signerOf(key.curve()).hash, info);
    if (!signature) throw InternalFailure{"ecdsaSign"};
    return std::move(*signature);
  }
  auto signature = sm2Sign(key, id, info);
  if (!signature) {
    return fail("此 SM2 私钥不能签名: 私钥标量为 n-1 (GB/T 32918 的私钥在 1 到 n-2 之间)", ErrorKind::wrongKeyType);
  }
  return std::move(*signature);
}

// The request's attributes: the subject alternative names asked for, as a
// requested extension.
Result<std::vector<RequestAttribute>> attributesOf(const Options& options) {
  if (!options.san) return std::vector<RequestAttribute>{};
  auto names = readAltNamesText(*options.san);
  if (!names) return fail(wrap("无效的 --san", names.error()));
  return std::vector<RequestAttribute>{extensionRequest({{std::string(oids::kSubjectAltName), std::move(*names)}})};
}

}  // namespace

std::optional<Error> csrBinaryOutput(const Options& options) {
  if (!options.der) return std::nullopt;
  return Error{"--der 输出二进制数据，不能写到终端: 请重定向到文件，例如 > 请求.der", ErrorKind::invalidArgument};
}

Findings cmdCsr(const Options& options) {
  Findings f = findingsOfKeyInput(options);
  auto subject = readSubjectText(*options.subject);
  if (!subject) return failed(std::move(f), wrap("无效的 --subject", subject.error()));
  auto attributes = attributesOf(options);
  if (!attributes) return failed(std::move(f), std::move(attributes.error()));
  if (options.sm2Id && options.sm2Id->size() > kMaxSm2IdBytes) {
    return failed(std::move(f), Error{"--sm2-id 太长: " + std::to_string(options.sm2Id->size()) + " 字节，最多 " +
                                          std::to_string(kMaxSm2IdBytes) + " 字节",
                                      ErrorKind::invalidArgument});
  }
  auto material = openInput(options);
  if (!material) return failed(std::move(f), std::move(material.error()));
  auto chosen = chooseKey(*material, options);
  if (!chosen) return failed(std::move(f), std::move(chosen.error()));
  const ECPrivateKey& key = material->keys[*chosen].key;
  if (options.sm2Id && key.curve() != Curve::SM2) {
    return failed(std::move(f), Error{"--sm2-id 只用于 SM2 密钥: 此密钥在 " + std::string(curveName(key.curve())) +
                                          " 曲线上，用 ECDSA 签名",
                                      ErrorKind::invalidArgument});
  }
  const auto spki = encodeSubjectPublicKeyInfo(key.publicKey());
  if (!spki) throw InternalFailure{"encodeSubjectPublicKeyInfo"};  // a key's point is on its curve
  const std::vector<uint8_t> info = encodeRequestInfo(encodeSubjectName(*subject), *spki, *attributes);
  const std::string id = options.sm2Id.value_or(std::string(kDefaultSm2Id));
  auto signature = signInfo(key, asBytes(id), info);
  if (!signature) return failed(std::move(f), std::move(signature.error()));
  const std::vector<uint8_t> der =
      encodeCertificationRequest(info, signerOf(key.curve()).oid, std::nullopt, BitStringValue{std::move(*signature), 0});
  // What was written, read back as show reads a request (its signature,
  // made here, is not checked again).
  auto request = decodeCertificationRequest(der);
  if (!request) return failed(std::move(f), wrap("生成的证书请求无法读回", request.error()));
  f.request = madeRequestFacts(std::move(*request), options.sm2Id);
  f.request->derOutput = options.der;
  return f;
}
