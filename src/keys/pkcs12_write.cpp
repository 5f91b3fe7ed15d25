/*
 * Builds a PFX from the inside out: the helpers return finished DER elements, and sequence wraps
 * them into the next level. encodePkcs12 encrypts the certificates, if any, and the key
 * separately, joins their ContentInfos into the AuthenticatedSafe, and has macData compute the MAC
 * over those bytes. The bytes that are MACed and the bytes that are embedded must be the same, so
 * both come from one buffer. The scheme in the options sets the cipher and the MAC's hash
 * together.
 */
#include "keys/pkcs12_write.h"

#include <algorithm>
#include <initializer_list>
#include <optional>

#include "crypto/digests.h"
#include "crypto/hmac.h"
#include "crypto/pkcs12_kdf.h"
#include "crypto/random.h"
#include "base/secure_bytes.h"
#include "der/oids.h"
#include "der/writer.h"
#include "keys/key_encoding.h"
#include "text/utf16.h"

namespace {

// Nothing written here is secret: the key is encrypted before it is placed.
using Der = std::vector<uint8_t>;

Der element(uint8_t tag, Bytes content) {
  der::Writer w;
  w.add(tag, content);
  return w.take();
}

// An empty part adds nothing, which is how optional fields are left out: bagAttributes and macData
// pass an empty Der for what is absent.
Der concat(std::initializer_list<Bytes> parts) {
  Der out;
  for (Bytes p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The items are views, often of temporaries made inside the braces. That works because concat
// copies them before the full expression ends; a list of such views must not be stored for later.
Der sequence(std::initializer_list<Bytes> items) { return element(der::kSequence, concat(items)); }

Der oid(oids::Oid dotted) {
  der::Writer w;
  w.addOid(dotted);
  return w.take();
}

// Writes the value as one content octet, so it has to be below 0x80: an octet of 0x80 would read
// back as -128. Larger numbers go through unsignedInteger.
Der smallInteger(uint8_t value) { return element(der::kInteger, Der{value}); }

// A non-negative INTEGER in its minimal form.
Der unsignedInteger(uint64_t value) {
  der::Writer w;
  w.addUnsignedInteger(value);
  return w.take();
}

// [0] EXPLICIT
Der explicit0(Bytes inner) { return element(der::contextConstructed(0), inner); }

// ContentInfo { data, [0] OCTET STRING }.
Der dataContentInfo(Bytes content) {
  return sequence({oid(oids::kPkcs7Data), explicit0(element(der::kOctetString, content))});
}

// The attributes of a bag: a local key id, a friendly name.
struct BagAttributes {
  std::optional<Der> localKeyId;
  // An empty string that is set still gives an attribute, with a BMPString of length zero; only
  // nullopt leaves it out.
  std::optional<std::string> friendlyName;
};

// The text as a BMPString: big-endian UTF-16.
Der bmpString(std::string_view utf8) {
  Der content;
  for (char16_t unit : utf8ToUtf16(utf8)) {
    // High octet first, so U+4E2D becomes 4E 2D.
    content.push_back(static_cast<uint8_t>(unit >> 8));
    content.push_back(static_cast<uint8_t>(unit));
  }
  return element(der::kBmpString, content);
}

// bagAttributes: SET OF Attribute { attrId, SET OF value }, in DER's order
// (by their encodings); nothing without attributes.
Der bagAttributes(const BagAttributes& a) {
  std::vector<Der> attributes;
  if (a.localKeyId) {
    attributes.push_back(
        sequence({oid(oids::kLocalKeyId), element(der::kSet, element(der::kOctetString, *a.localKeyId))}));
  }
  if (a.friendlyName) {
    attributes.push_back(sequence({oid(oids::kFriendlyName), element(der::kSet, bmpString(*a.friendlyName))}));
  }
  // Returns no bytes instead of an empty SET, so the field disappears from the SafeBag.
  if (attributes.empty()) return {};
  // DER orders a SET OF by the encodings, octet by octet (a prefix first).
  std::ranges::sort(attributes, [](const Der& a, const Der& b) {
    // The length octet usually decides. The localKeyId attribute with its 20-byte SHA-1 has length
    // 0x23, and a name of n UTF-16 units gives 15 + 2n. Up to 9 units the name sorts first; at 10
    // the lengths tie and its OID, ending in 0x14 against 0x15, still puts it first; from 11 it
    // comes second.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
      if (a[i] != b[i]) return a[i] < b[i];
    }
    return a.size() < b.size();
  });
  Der content;
  for (const Der& attribute : attributes) content.insert(content.end(), attribute.begin(), attribute.end());
  return element(der::kSet, content);
}

// SafeBag { certBag, [0] CertBag { x509Certificate, [0] OCTET STRING } }.
Der certBag(Bytes certificate, const BagAttributes& attributes) {
  const Der bag = sequence({oid(oids::kX509CertificateType), explicit0(element(der::kOctetString, certificate))});
  return sequence({oid(oids::kCertBag), explicit0(bag), bagAttributes(attributes)});
}

// ContentInfo { encryptedData, [0] EncryptedData { 0, EncryptedContentInfo {
// data, algorithm, [0] IMPLICIT ciphertext } } }.
Der encryptedContentInfo(const Pbes2Sealed& sealed) {
  // IMPLICIT tagging replaces the OCTET STRING's own tag, so the ciphertext sits directly under
  // [0]; explicit0 would add a second header. The algorithm goes in as an element that is already
  // encoded.
  const Der encryptedContent =
      sequence({oid(oids::kPkcs7Data), sealed.algorithm, element(der::contextPrimitive(0), sealed.ciphertext)});
  const Der encryptedData = sequence({smallInteger(0), encryptedContent});
  return sequence({oid(oids::kPkcs7EncryptedData), explicit0(encryptedData)});
}

// MacData { DigestInfo { digest algorithm with NULL, HMAC }, salt, iterations }.
Der macData(Bytes authenticatedSafe, std::string_view password, HashAlgorithm hash, oids::Oid hashOid,
            uint64_t iterations) {
  const Der salt = randomBytes(kPkcs12MacSaltLength);
  const std::optional<SecureBytes> key =
      pkcs12Kdf(hash, Pkcs12KeyId::mac, pkcs12Password(password), salt, iterations, digestLength(hash));
  if (!key) throw InternalFailure{"pkcs12Kdf"};  // SHA-256 and SM3 are offered
  const std::optional<SecureBytes> mac = hmac(hash, *key, authenticatedSafe);
  if (!mac) throw InternalFailure{"hmac"};
  const Der digestInfo =
      sequence({sequence({oid(hashOid), element(der::kNull, {})}), element(der::kOctetString, *mac)});
  // DER does not allow a DEFAULT value to be written out, so a count of 1 becomes an empty part.
  return sequence(
      {digestInfo, element(der::kOctetString, salt), iterations == 1 ? Der{} : unsignedInteger(iterations)});
}

}  // namespace

std::vector<uint8_t> encodePkcs12(const ECPrivateKey& key, const std::vector<std::vector<uint8_t>>& certificates,
                                  std::string_view password, const SealOptions& options,
                                  const std::optional<std::string>& friendlyName) {
  const bool sm4 = options.scheme == SealScheme::sm4;
  const Pbes2Cipher cipher = sm4 ? Pbes2Cipher::sm4Cbc : Pbes2Cipher::aes256Cbc;
  const Bytes passwordBytes = asBytes(password);
  // The key's own attributes, on its bag and on its certificate's.
  BagAttributes own{std::nullopt, friendlyName};
  // Lets a reader pair the key with its certificate, as both bags carry the same id. Without
  // certificates the key's bag has at most the friendly name.
  if (!certificates.empty()) own.localKeyId = digestOf(HashAlgorithm::sha1, certificates.front());

  Der contentInfos;
  if (!certificates.empty()) {
    Der bags;
    for (size_t i = 0; i < certificates.size(); ++i) {
      // Only the first certificate gets the key's attributes; the chain's bags have none.
      const Der bag = certBag(certificates[i], i == 0 ? own : BagAttributes{});
      bags.insert(bags.end(), bag.begin(), bag.end());
    }
    // All the certificate bags are encrypted together as one SafeContents, under one salt and IV.
    const Pbes2Sealed sealed =
        pbes2Encrypt(element(der::kSequence, bags), passwordBytes, Pbes2Prf::hmacSha256, cipher, options.iterations);
    contentInfos = encryptedContentInfo(sealed);
  }
  const Der shrouded = encodeEncryptedPrivateKeyInfo(
      pbes2Encrypt(encodePrivateKeyInfo(key), passwordBytes, Pbes2Prf::hmacSha256, cipher, options.iterations));
  const Der keyBag = sequence({oid(oids::kPkcs8ShroudedKeyBag), explicit0(shrouded), bagAttributes(own)});
  // This ContentInfo is plain data because the bag inside it is already encrypted. What stays
  // readable is the bag's type and attributes, the friendly name among them.
  const Der keyContentInfo = dataContentInfo(sequence({keyBag}));
  contentInfos.insert(contentInfos.end(), keyContentInfo.begin(), keyContentInfo.end());
  // contentInfos already holds whole elements end to end, so it needs only the outer SEQUENCE
  // header.
  const Der authenticatedSafe = element(der::kSequence, contentInfos);

  // The hash and its OID are chosen separately and must name the same digest, or a reader would
  // check the MAC with the wrong one.
  const HashAlgorithm macHash = sm4 ? HashAlgorithm::sm3 : HashAlgorithm::sha256;
  const oids::Oid macHashOid = sm4 ? oids::kSm3 : oids::kSha256;
  // The MAC covers the AuthenticatedSafe itself, not the OCTET STRING header that dataContentInfo
  // puts around it.
  return sequence({smallInteger(3), dataContentInfo(authenticatedSafe),
                   macData(authenticatedSafe, password, macHash, macHashOid, options.iterations)});
}
