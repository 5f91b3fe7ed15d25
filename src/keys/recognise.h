// What kind of key material a file holds, told by its content alone (never
// by its name): the outer shape of its DER, after the file's form (PEM
// blocks, base64 text, DER) is taken off.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/secure_bytes.h"

enum class MaterialKind {
  sm2Container,           // CFCA .sm2: version, sealed key, certificate
  privateKeyInfo,         // PKCS#8, plain
  encryptedPrivateKeyInfo,  // PKCS#8, password-encrypted
  ecPrivateKey,           // SEC 1
  pkcs12,                 // PFX, DER or BER
  certificate,            // one X.509 certificate
  certificateBundle,      // several PEM certificates
  subjectPublicKeyInfo,   // a public key
  envelopedKey,           // GM/T 0009 SM2EnvelopedKey
  hexPrivateKey,          // typed with -k: a private scalar
  hexPublicKey,           // typed with -k: a point
  // Requests and what a CA answers with (keys/pkcs10, keys/pkcs7).
  certificationRequest,   // PKCS#10 CertificationRequest
  pkcs7Bundle,            // PKCS#7 or GM/T 0010 SignedData carrying certificates (.p7b), DER or BER
  unknown,
};

// The file's bytes and its items are held in wiping buffers: a key file's
// are a secret.
struct RecognisedFile {
  MaterialKind kind = MaterialKind::unknown;
  // The DER of each item: one, or each certificate of a bundle.
  std::vector<SecureBytes> items;
  bool moreItems = false;  // a bundle held more items than kMaxBundleItems
  // The file as read, for readers that take its form themselves; empty when
  // the file is its one item's DER (held once, as items[0]).
  SecureBytes file;

  // The file as read, whichever holds it.
  Bytes whole() const { return file.empty() && items.size() == 1 ? Bytes(items.front()) : Bytes(file); }
  // The bytes held besides the first item.
  uint64_t heldBesidesItem() const;
};

// Items read from one file at most: certificates of a bundle.
inline constexpr size_t kMaxBundleItems = 1000;

// The file's kind and items. Several PEM blocks that are all certificates
// make a bundle; otherwise the first PEM block that is not an EC or SM2
// PARAMETERS block (which names the curve of a key after it), else the
// base64 text, else the bytes are looked at as one item.
RecognisedFile recogniseFile(SecureBytes file);

// The kind of one DER item by its outer shape, without decoding it further.
MaterialKind recogniseDer(Bytes der);
