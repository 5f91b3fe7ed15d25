#include "keys/recognise.h"

#include <utility>

#include "der/oids.h"
#include "der/pem.h"
#include "der/reader.h"
#include "keys/pkcs12.h"
#include "keys/pkcs7.h"

namespace {

// Each test reads the outer SEQUENCE's first elements the way its format
// begins, and nothing more: the format's own reader checks the rest.
template <class Shape>
bool hasShape(Bytes der, Shape shape) {
  der::Status status;
  der::Reader in(der, status);
  der::Reader seq = in.enter(der::kSequence);
  const bool matches = shape(seq);
  return matches && status.ok();
}

// SEQUENCE { version INTEGER, SEQUENCE { OID sm2Data, ... }, SEQUENCE { OID sm2Data, OCTET STRING } }
bool isContainer(Bytes der) {
  return hasShape(der, [](der::Reader& seq) {
    seq.integer();
    der::Reader key = seq.enter(der::kSequence);
    const std::string type = key.oid();
    der::Reader cert = seq.enter(der::kSequence);
    cert.oid();
    cert.octetString();
    return type == oids::kSm2Data;
  });
}

// SEQUENCE { version INTEGER, SEQUENCE { OID, ... }, OCTET STRING, ... }
bool isPrivateKeyInfo(Bytes der) {
  return hasShape(der, [](der::Reader& seq) {
    seq.integer();
    seq.enter(der::kSequence).oid();
    seq.octetString();
    return true;
  });
}

// SEQUENCE { SEQUENCE { OID, ... }, OCTET STRING }
bool isEncryptedPrivateKeyInfo(Bytes der) {
  return hasShape(der, [](der::Reader& seq) {
    seq.enter(der::kSequence).oid();
    seq.octetString();
    seq.expectEnd();
    return true;
  });
}

// SEQUENCE { version 1, OCTET STRING, [0] ..., [1] ... }
bool isECPrivateKey(Bytes der) {
  return hasShape(der, [](der::Reader& seq) {
    const int64_t version = seq.int64();
    seq.octetString();
    return version == 1;
  });
}

// SEQUENCE { version 3, SEQUENCE { OID data, ... }, ... }, in BER as often as
// DER: its first fields alone, the file not converted (its reader does that).
bool isPkcs12(Bytes der) { return hasPfxShape(der); }

// SEQUENCE { tbsCertificate SEQUENCE, AlgorithmIdentifier, BIT STRING }
bool isCertificate(Bytes der) {
  return hasShape(der, [](der::Reader& seq) {
    der::Reader tbs = seq.enter(der::kSequence);
    if (tbs.peek(der::contextConstructed(0))) tbs.element();
    tbs.integer();
    seq.enter(der::kSequence).oid();
    seq.bitString();
    return true;
  });
}

// SEQUENCE { SEQUENCE { OID, ... }, BIT STRING }
bool isSubjectPublicKeyInfo(Bytes der) {
  return hasShape(der, [](der::Reader& seq) {
    seq.enter(der::kSequence).oid();
    seq.bitString();
    seq.expectEnd();
    return true;
  });
}

// SEQUENCE { AlgorithmIdentifier, SM2Cipher SEQUENCE { INTEGER, INTEGER, ... }, BIT STRING, BIT STRING }
bool isEnvelopedKey(Bytes der) {
  return hasShape(der, [](der::Reader& seq) {
    seq.enter(der::kSequence).oid();
    der::Reader cipher = seq.enter(der::kSequence);
    cipher.integer();
    cipher.integer();
    seq.bitString();
    seq.bitString();
    return true;
  });
}

// SEQUENCE { SEQUENCE { version INTEGER, Name SEQUENCE, SEQUENCE {
// SEQUENCE { OID, ... }, BIT STRING }, [0] attributes }, AlgorithmIdentifier,
// BIT STRING }: a certificate's TBSCertificate has no [0] after its third
// element (its issuer Name, which is not a SubjectPublicKeyInfo).
bool isCertificationRequest(Bytes der) {
  return hasShape(der, [](der::Reader& seq) {
    der::Reader info = seq.enter(der::kSequence);
    info.integer();
    info.enter(der::kSequence);
    der::Reader spki = info.enter(der::kSequence);
    spki.enter(der::kSequence).oid();
    spki.bitString();
    const bool attributes = info.peek(der::contextConstructed(0));
    seq.enter(der::kSequence).oid();
    seq.bitString();
    return attributes;
  });
}

// SEQUENCE { OID signedData, [0] ... }, in DER or BER.
bool isCertificateBundle(Bytes der) { return hasBundleShape(der); }

bool isSec1Label(std::string_view label) { return label == "EC PRIVATE KEY" || label == "SM2 PRIVATE KEY"; }

// A block naming the curve of the key after it.
bool isParametersLabel(std::string_view label) { return label == "EC PARAMETERS" || label == "SM2 PARAMETERS"; }

}  // namespace

MaterialKind recogniseDer(Bytes der) {
  if (isContainer(der)) return MaterialKind::sm2Container;
  if (isPkcs12(der)) return MaterialKind::pkcs12;
  if (isCertificateBundle(der)) return MaterialKind::pkcs7Bundle;
  if (isCertificationRequest(der)) return MaterialKind::certificationRequest;
  if (isCertificate(der)) return MaterialKind::certificate;
  if (isEnvelopedKey(der)) return MaterialKind::envelopedKey;
  if (isEncryptedPrivateKeyInfo(der)) return MaterialKind::encryptedPrivateKeyInfo;
  if (isSubjectPublicKeyInfo(der)) return MaterialKind::subjectPublicKeyInfo;
  if (isECPrivateKey(der)) return MaterialKind::ecPrivateKey;
  if (isPrivateKeyInfo(der)) return MaterialKind::privateKeyInfo;
  return MaterialKind::unknown;
}

uint64_t RecognisedFile::heldBesidesItem() const {
  uint64_t held = file.size();
  for (size_t i = 1; i < items.size(); ++i) held += items[i].size();
  return held;
}

RecognisedFile recogniseFile(SecureBytes file) {
  PemBlocks pem = pemBlocks(file, kMaxBundleItems);
  RecognisedFile out;
  if (pem.blocks.size() >= 2) {
    bool allCertificates = true;
    for (const auto& b : pem.blocks) allCertificates = allCertificates && recogniseDer(b.body) == MaterialKind::certificate;
    if (allCertificates) {
      out.kind = MaterialKind::certificateBundle;
      for (auto& b : pem.blocks) out.items.push_back(std::move(b.body));
      out.moreItems = pem.more;
      out.file = std::move(file);
      return out;
    }
  }
  for (auto& block : pem.blocks) {
    if (isParametersLabel(block.label)) continue;
    out.kind = recogniseDer(block.body);
    // A SEC 1 key sealed in the PEM block itself (Proc-Type and DEK-Info
    // headers) is told by its label: its body is ciphertext.
    if (out.kind == MaterialKind::unknown && isSec1Label(block.label)) out.kind = MaterialKind::ecPrivateKey;
    out.items.push_back(std::move(block.body));
    out.file = std::move(file);
    return out;
  }
  if (auto text = base64TextOf(file)) {
    out.kind = recogniseDer(*text);
    out.items.push_back(std::move(*text));
    out.file = std::move(file);
    return out;
  }
  // DER: the file is its item.
  out.kind = recogniseDer(file);
  out.items.push_back(std::move(file));
  return out;
}
