/*
 * Turns a PKCS#12 file's MacData into a PreparedMac, then recomputes the MAC to compare it.
 * readMacData parses the DER into MacFields, chooses the PBMAC1 or the RFC 7292 branch by the
 * DigestInfo's OID, and lets preparePbmac1 or prepareHmac fill in hash, salt, iterations, key
 * length and work. The key is derived only in verifyMac, so the limits are settled before the
 * costly step. The digest and salt stay views, so the input has to outlive the PreparedMac.
 */
#include "keys/pkcs12_mac.h"

#include <optional>
#include <string_view>
#include <utility>

#include "crypto/hmac.h"
#include "crypto/pbkdf.h"
#include "crypto/pkcs12_kdf.h"
#include "der/algorithm_identifier.h"
#include "der/oids.h"
#include "keys/kdf_limits.h"

namespace {

constexpr std::string_view kMalformedMacData = "pkcs12: malformed mac data";
constexpr std::string_view kBadPbmac1Params = "pkcs12: invalid PBMAC1 parameters";

// Knows plain digest OIDs only; the HMAC OIDs inside PBMAC1 go through hmacHash instead. An OID
// outside the table gives nullopt, which readMacData turns into its unsupported algorithm fault.
std::optional<HashAlgorithm> digestHash(std::string_view oid) {
  struct Row {
    std::string_view oid;
    HashAlgorithm hash;
  };
  static constexpr Row kRows[] = {
      {oids::kSha1, HashAlgorithm::sha1},          {oids::kSha224, HashAlgorithm::sha224},
      {oids::kSha256, HashAlgorithm::sha256},      {oids::kSha384, HashAlgorithm::sha384},
      {oids::kSha512, HashAlgorithm::sha512},      {oids::kSha512_224, HashAlgorithm::sha512_224},
      {oids::kSha512_256, HashAlgorithm::sha512_256}, {oids::kSm3, HashAlgorithm::sm3},
  };
  for (const auto& row : kRows) {
    if (row.oid == oid) return row.hash;
  }
  return std::nullopt;
}

std::unexpected<Error> macFault(const Error& cause) { return fail(wrap("pkcs12: mac", cause)); }

// The fields of MacData as written.
struct MacFields {
  der::AlgorithmIdentifier algorithm;
  Bytes digest;
  Bytes salt;
  // Signed, so that a negative count is seen and refused instead of wrapping to a huge one.
  int64_t iterations = 1;
};

// The PBMAC1 parts of `mac`: its PBKDF2 and its HMAC, checked.
Result<void> preparePbmac1(const der::AlgorithmIdentifier& algorithm, PreparedMac& mac) {
  der::Status status{std::string(kBadPbmac1Params)};
  der::Reader seq = der::parametersReader(algorithm.parameters, status).enter(der::kSequence);
  const der::AlgorithmIdentifier kdf = der::readAlgorithmIdentifier(seq);
  const der::AlgorithmIdentifier scheme = der::readAlgorithmIdentifier(seq);
  // Tested before the OIDs are compared: after a failed read they mean nothing, and the fault
  // would wrongly say unsupported instead of malformed.
  if (status.failed()) return fail(status.message());
  if (kdf.oid != oids::kPbkdf2) {
    return fail("pkcs12: unsupported PBMAC1 key derivation (OID: " + kdf.oid + ")", ErrorKind::unsupported);
  }
  der::Reader kdfSeq = der::parametersReader(kdf.parameters, status).enter(der::kSequence);
  const Pbkdf2Params params = readPbkdf2Params(kdfSeq);
  if (status.failed()) return fail(status.message());
  const auto macHash = hmacHash(scheme.oid);
  if (!macHash) return fail("pkcs12: unsupported PBMAC1 mac (OID: " + scheme.oid + ")", ErrorKind::unsupported);
  // PBKDF2's parameters may omit the PRF, and their default is HMAC with SHA-1.
  HashAlgorithm prf = HashAlgorithm::sha1;
  if (params.prf) {
    const auto found = hmacHash(*params.prf);
    if (!found) return macFault(Error{"pbes/pbkdf2: unsupported hash function", ErrorKind::unsupported});
    prf = *found;
  }
  // The presence test has to come first, as the other two dereference the optional. Lengths 20 and
  // 1024 pass, 19 and 1025 do not, and the range keeps the later cast to size_t lossless.
  if (!params.keyLength || *params.keyLength < kMinPbmac1KeyLength || *params.keyLength > kMaxPbmac1KeyLength) {
    return fail("pkcs12: invalid PBMAC1 key length");
  }
  // Both bounds are settled before the cast to uint64_t below, which would turn -1 into an
  // enormous count.
  if (params.iterations < 1) return macFault(iterationCountNotPositive(params.iterations));
  if (params.iterations > kMaxIterations) return macFault(iterationsOverLimit(kMaxIterations));
  mac.info.pbmac1 = true;
  mac.info.hash = *macHash;
  mac.info.prf = prf;
  mac.info.iterations = static_cast<uint64_t>(params.iterations);
  mac.info.saltLength = params.salt.size();
  mac.salt = params.salt;
  mac.kdfHash = prf;
  mac.keyLength = static_cast<size_t>(*params.keyLength);
  // Reads the iterations, salt and key length back from mac, so it has to follow their
  // assignments.
  mac.work = pbkdf2Work(prf, mac.info.iterations, mac.salt.size(), mac.keyLength);
  return {};
}

// The HMAC of RFC 7292 with the DigestInfo's hash.
Result<void> prepareHmac(const MacFields& f, HashAlgorithm h, const PbePassword& password, PreparedMac& mac) {
  if (f.iterations < 1) return macFault(iterationCountNotPositive(f.iterations));
  if (f.iterations > kMaxIterations) return macFault(iterationsOverLimit(kMaxIterations));
  mac.info.hash = h;
  mac.info.iterations = static_cast<uint64_t>(f.iterations);
  mac.info.saltLength = f.salt.size();
  mac.salt = f.salt;
  mac.kdfHash = h;
  // The key is as long as the hash's output, for example 32 bytes for SHA-256.
  mac.keyLength = digestLength(h);
  // The estimate depends on the length of the password's PKCS#12 form, so the caller must have
  // filled that in before reading, not just before verifying.
  mac.work = pkcs12KdfWork(h, mac.info.iterations, password.pkcs12.size(), mac.salt.size(), mac.keyLength);
  return {};
}

// Looks at every byte even after a mismatch, so the time taken does not tell where the values
// differ. Each XOR is ORed into one accumulator: 0x5a against 0x5b sets bit 0x01, and no later
// pair can clear it.
bool sameBytes(Bytes a, Bytes b) {
  if (a.size() != b.size()) return false;
  uint8_t difference = 0;
  for (size_t i = 0; i < a.size(); ++i) difference |= static_cast<uint8_t>(a[i] ^ b[i]);
  return difference == 0;
}

}  // namespace

Result<PreparedMac> readMacData(Bytes der, const PbePassword& password) {
  der::Status status{std::string(kMalformedMacData)};
  der::Reader in(der, status);
  der::Reader seq = in.enter(der::kSequence);
  der::Reader digestInfo = seq.enter(der::kSequence);
  MacFields f;
  f.algorithm = der::readAlgorithmIdentifier(digestInfo);
  f.digest = digestInfo.octetString();
  digestInfo.expectEnd();
  f.salt = seq.octetString();
  if (seq.peek(der::kInteger)) f.iterations = seq.int64();
  seq.expectEnd();
  in.expectEnd();
  if (status.failed()) return fail(status.message());

  PreparedMac mac;
  mac.info.oid = f.algorithm.oid;
  mac.digest = f.digest;
  if (f.algorithm.oid == oids::kPbmac1) {
    if (auto ok = preparePbmac1(f.algorithm, mac); !ok) return std::unexpected(ok.error());
  } else if (auto h = digestHash(f.algorithm.oid)) {
    if (auto ok = prepareHmac(f, *h, password, mac); !ok) return std::unexpected(ok.error());
  } else {
    return fail("pkcs12: unsupported mac algorithm (OID: " + f.algorithm.oid + ")", ErrorKind::unsupported);
  }
  if (mac.work > kMaxDerivationWork) return macFault(derivationWorkOverLimit());
  // info.hash is the HMAC's hash in both branches, so HMAC-SHA256 needs exactly 32 bytes here. A
  // shortened or empty digest is refused before any key is derived.
  if (mac.digest.size() != digestLength(mac.info.hash)) return fail("pkcs12: invalid mac length");
  return mac;
}

bool verifyMac(const PreparedMac& mac, Bytes data, const PbePassword& password) {
  std::optional<SecureBytes> key =
      mac.info.pbmac1
          ? pbkdf2(mac.kdfHash, password.bytes, mac.salt, mac.info.iterations, mac.keyLength)
          : pkcs12Kdf(mac.kdfHash, Pkcs12KeyId::mac, password.pkcs12, mac.salt, mac.info.iterations, mac.keyLength);
  // A missing key is an internal failure, kept apart from false, which means that the MAC does not
  // match.
  if (!key) throw InternalFailure{mac.info.pbmac1 ? "pbkdf2" : "pkcs12Kdf"};
  const auto value = hmac(mac.info.hash, *key, data);
  if (!value) throw InternalFailure{"hmac"};
  return sameBytes(*value, mac.digest);
}
