/*
 * Opens an EncryptedPrivateKeyInfo: readEncryptedFields splits it into algorithm and ciphertext,
 * pbeFamily screens the OID, and decrypt prepares the scheme and runs it. decryptPrivateKeyInfo
 * refuses the PKCS#12 schemes, while openEncryptedPrivateKeyInfo takes them too and can be held to
 * a work allowance.
 */
#include "keys/pkcs8_decrypt.h"

#include <string_view>

#include "crypto/pkcs12_kdf.h"
#include "der/algorithm_identifier.h"
#include "der/pem.h"
#include "keys/pbe.h"

namespace {

constexpr std::string_view kNotEncryptedKey = "pkcs8: only PKCS #5 v2.0 supported";
constexpr std::string_view kPemInput = "pkcs8: this method just supports DER-encoded key";
constexpr std::string_view kUnknownScheme = "pkcs8: only part of PBES1/PBES2 supported";

// EncryptedPrivateKeyInfo { encryptionAlgorithm, encryptedData OCTET STRING }.
struct EncryptedFields {
  der::AlgorithmIdentifier algorithm;
  Bytes encryptedData;
};

Result<EncryptedFields> readEncryptedFields(Bytes input) {
  der::Status status;
  der::Reader in(input, status);
  der::Reader body = in.enter(der::kSequence);
  EncryptedFields f;
  f.algorithm = der::readAlgorithmIdentifier(body);
  f.encryptedData = body.octetString();  // anything after it is not read, as in the key itself
  // The PEM test only chooses the message; the input is refused either way.
  if (status.failed()) return fail(std::string(firstPemBlock(input) ? kPemInput : kNotEncryptedKey));
  return f;
}

// The scheme of `f`, prepared under `rules` and run, when `allowance` (if
// any) grants its work.
Result<SecureBytes> decrypt(const EncryptedFields& f, const PbePassword& password, const PbeRules& rules,
                            DerivationAllowance* allowance = nullptr) {
  auto scheme = preparePbe(f.algorithm, password, "pkcs8", rules);
  if (!scheme) return std::unexpected(scheme.error());
  // The work is known only after preparePbe and is spent in pbeDecrypt, so the allowance has to be
  // asked in between. Null means that no budget applies.
  if (allowance && !allowance->allow(scheme->work)) return fail(derivationBudgetRefused(scheme->work));
  return pbeDecrypt(*scheme, f.encryptedData, password);
}

}  // namespace

Result<SecureBytes> decryptPrivateKeyInfo(Bytes input, Bytes password) {
  auto fields = readEncryptedFields(input);
  if (!fields) return std::unexpected(fields.error());
  // PKCS#12's own schemes belong to PKCS#12 files here, as key-privkey has
  // always read them.
  const auto family = pbeFamily(fields->algorithm.oid);
  if (!family || *family == PbeFamily::pkcs12) return fail(std::string(kUnknownScheme), ErrorKind::unsupported);
  // The PKCS#12 form of the password can stay empty because that family was turned away above.
  return decrypt(*fields, PbePassword{password, {}},
                 PbeRules{.countBelowOneIsOne = true, .heldBytes = input.size(), .gcmParametersChecked = false});
}

Result<SecureBytes> openEncryptedPrivateKeyInfo(Bytes input, std::string_view password, uint64_t heldElsewhere,
                                                DerivationAllowance* allowance) {
  auto fields = readEncryptedFields(input);
  if (!fields) return std::unexpected(fields.error());
  if (!pbeFamily(fields->algorithm.oid)) return fail(std::string(kUnknownScheme), ErrorKind::unsupported);
  const SecureBytes bmp = pkcs12Password(password);
  // Holds views, so bmp has to stay alive until decrypt returns.
  const PbePassword both{asBytes(password), Bytes(bmp.data(), bmp.size())};
  // Unlike decryptPrivateKeyInfo, this does not ask for a count below one to be taken as one.
  return decrypt(*fields, both, PbeRules{.countBelowOneIsOne = false, .heldBytes = input.size() + heldElsewhere},
                 allowance);
}
