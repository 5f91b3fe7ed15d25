/*
 * Opens a password-encrypted PKCS#8 key: it splits the outer SEQUENCE into algorithm and
 * ciphertext, then leaves key derivation and decryption to preparePbe and pbeDecrypt.
 */
#include "keys/pkcs8_decrypt.h"

#include <string_view>

#include "der/algorithm_identifier.h"
#include "der/pem.h"
#include "keys/pbe.h"

namespace {

constexpr std::string_view kNotEncryptedKey = "pkcs8: only PKCS #5 v2.0 supported";
constexpr std::string_view kPemInput = "pkcs8: this method just supports DER-encoded key";
constexpr std::string_view kUnknownScheme = "pkcs8: only part of PBES1/PBES2 supported";

}  // namespace

Result<SecureBytes> decryptPrivateKeyInfo(Bytes input, Bytes password) {
  der::Status status;
  der::Reader in(input, status);
  der::Reader body = in.enter(der::kSequence);
  const der::AlgorithmIdentifier algorithm = der::readAlgorithmIdentifier(body);
  const Bytes encryptedData = body.octetString();  // anything after it is not read, as in the key itself
  // The reads above share one status, so this single test covers them all and must come before
  // their results are used. Input is searched for PEM only once it has failed as DER, to choose
  // the message.
  if (status.failed()) return fail(std::string(firstPemBlock(input) ? kPemInput : kNotEncryptedKey));

  // PKCS#12's own schemes belong to PKCS#12 files, not to PKCS#8 ones.
  const auto family = pbeFamily(algorithm.oid);
  // An OID of no known family and a PKCS#12 scheme get the same answer.
  if (!family || *family == PbeFamily::pkcs12) return fail(std::string(kUnknownScheme), ErrorKind::unsupported);
  const PbePassword pass{password, {}};
  auto scheme = preparePbe(algorithm, pass, "pkcs8");
  if (!scheme) return std::unexpected(scheme.error());
  return pbeDecrypt(*scheme, encryptedData, pass);
}
