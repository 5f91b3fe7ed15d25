// show's recognition over arbitrary bytes: the kind told by content, then the
// file opened as that kind with the fuzzing password. Recognition never
// fails; a recognised single item reads as the same kind again; a file that
// opens gives keys that are d·G on their curve and export to every form and
// back to themselves; a certificate opens exactly when it decodes (its names
// read leniently, as the newer commands read them).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "export_check.h"
#include "fuzz_check.h"
#include "keys/key_material.h"
#include "keys/recognise.h"
#include "x509/certificate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const RecognisedFile file = recogniseFile(SecureBytes(data, data + size));
  FUZZ_CHECK(!file.items.empty());
  const bool bundle = file.kind == MaterialKind::certificateBundle;
  FUZZ_CHECK(bundle == (file.items.size() > 1));
  if (!bundle && file.kind != MaterialKind::ecPrivateKey) FUZZ_CHECK(recogniseDer(file.items[0]) == file.kind);
  if (file.kind == MaterialKind::unknown) return 0;
  const std::string password = "739058";
  auto material = openKeyMaterial(file, password);
  if (file.kind == MaterialKind::certificate) {
    FUZZ_CHECK(material.has_value() == decodeCertificate(file.items[0], NameReading::lenient).has_value());
  }
  if (!material) {
    FUZZ_CHECK(isOneLineMessage(material.error().message));
    return 0;
  }
  FUZZ_CHECK(material->kind == file.kind);
  for (const HeldKey& held : material->keys) {
    checkExportsRoundTrip(held.key);
    if (held.certificate) {
      FUZZ_CHECK(*held.certificate < material->certificates.size());
      FUZZ_CHECK(std::get<ECPublicKey>(material->certificates[*held.certificate].publicKey) == held.key.publicKey());
    }
  }
  if (material->publicKey) FUZZ_CHECK(isOnCurve(material->publicKey->curve, material->publicKey->x, material->publicKey->y));
  return 0;
}
