#include "keys/pkcs12.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>
#include <variant>

#include "crypto/pkcs12_kdf.h"
#include "crypto/secure_bytes.h"
#include "der/algorithm_identifier.h"
#include "der/ber.h"
#include "der/oids.h"
#include "der/pem.h"
#include "der/strings.h"
#include "keys/kdf_limits.h"
#include "keys/pbe.h"
#include "os/files.h"

namespace {

using Form = Pkcs12PasswordForm;

constexpr std::string_view kPrefix = "pkcs12: ";

// "pkcs12: <where>: <cause>", the cause's own "pkcs12: " dropped and its
// kind kept.
Error placed(std::string_view where, const Error& cause) {
  std::string_view words = cause.message;
  if (words.starts_with(kPrefix)) words.remove_prefix(kPrefix.size());
  return Error{std::string(kPrefix) + std::string(where) + ": " + std::string(words), cause.kind};
}

std::string contentPlace(size_t content) { return "content " + std::to_string(content); }
std::string bagPlace(size_t content, size_t bag) { return contentPlace(content) + ", bag " + std::to_string(bag); }

// A buffer that views point into, wiped when freed: decrypted parts hold
// plain keys.
struct Buffer {
  explicit Buffer(std::vector<uint8_t> b) : bytes(std::move(b)) {}
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  ~Buffer() { secureWipe(bytes.data(), bytes.size()); }
  std::vector<uint8_t> bytes;
};

// The password in its forms (pkcs12.h tells the rule).
class Passwords {
 public:
  explicit Passwords(const std::optional<std::string>& given) {
    if (given && !given->empty()) {
      forms_ = {Form::text};
      utf8_.assign(given->begin(), given->end());
      bmp_ = pkcs12Password(*given);
    } else {
      forms_ = given ? std::vector{Form::empty, Form::absent} : std::vector{Form::absent, Form::empty};
      bmp_ = pkcs12Password(std::string_view());
    }
  }

  // The forms in the order they are tried.
  const std::vector<Form>& forms() const { return forms_; }
  bool twoForms() const { return forms_.size() == 2; }
  Form other(Form f) const { return f == Form::empty ? Form::absent : Form::empty; }

  PbePassword in(Form f) const {
    return PbePassword{utf8_, f == Form::absent ? Bytes() : Bytes(bmp_.data(), bmp_.size())};
  }
  // For the work estimates: the longer form.
  PbePassword longest() const { return in(forms_.size() == 1 ? Form::text : Form::empty); }

 private:
  std::vector<Form> forms_;
  SecureBytes utf8_;
  SecureBytes bmp_;
};

// An encrypted piece, its scheme read and checked.
struct Sealed {
  PreparedPbe scheme;
  Bytes data;
};

struct Bag {
  size_t number = 0;  // in its content, 1-based
  std::string type;
  der::Element value;  // what [0] holds
  std::optional<std::string> friendlyName;
  std::optional<std::vector<uint8_t>> localKeyId;
  std::optional<Sealed> shrouded;  // a pkcs8ShroudedKeyBag's key
};

// One ContentInfo of the authenticated safe.
struct Part {
  size_t number = 0;  // 1-based
  std::optional<Sealed> sealed;  // encryptedData
  std::vector<Bag> bags;
  size_t bagsRead = 0;
};

bool sameEcKey(const CertificatePublicKey& certificate, const PrivateKey& key) {
  const auto* point = std::get_if<ECPublicKey>(&certificate);
  return point != nullptr && key.ec && *point == key.ec->publicKey();
}

class PfxReader {
 public:
  explicit PfxReader(const std::optional<std::string>& password) : passwords_(password) {}

  Result<Pkcs12File> read(Bytes input);

 private:
  Bytes keep(std::vector<uint8_t> bytes) {
    buffers_.push_back(std::make_unique<Buffer>(std::move(bytes)));
    return buffers_.back()->bytes;
  }
  // The DER of BER `input`, kept; a fault is "pkcs12: <what>: <asn1 message>".
  Result<Bytes> converted(Bytes input, std::string_view what) {
    auto der = der::berToDer(input);
    if (!der) return fail(std::string(kPrefix) + std::string(what) + ": " + der.error().message);
    return keep(std::move(*der));
  }

  Result<void> readAuthenticatedSafe(Bytes der);
  Result<void> readContentInfo(Bytes encoding, Part& part);
  Result<void> readSafeContents(Bytes der, Part& part, size_t depth);
  Result<void> readBag(Bytes encoding, Part& part, Bag& bag);
  Result<void> readAttributes(Bytes content, const std::string& place, Bag& bag);
  Result<Sealed> prepare(const der::AlgorithmIdentifier& algorithm, Bytes data, const std::string& place);

  Result<void> planDerivations();
  Result<void> checkMac(Bytes data);
  Result<void> openPart(Part& part);
  Result<void> takeBags(const Part& part, const std::string& partScheme);
  Result<void> takeCertificate(const Bag& bag, const std::string& place, const std::string& partScheme);
  Result<PrivateKey> openKey(const Sealed& sealed, Form form);
  void matchKeys();
  void noteScheme(const std::string& name);

  // Runs `attempt` with the current form and, when the file allows it (no
  // MAC, an empty or absent password), once more with the other, charging
  // that second derivation of `work`.
  template <class Attempt>
  auto withForms(Attempt attempt, uint64_t work, const std::string& place) -> decltype(attempt(Form::text));

  Passwords passwords_;
  Form current_ = Form::text;
  bool retry_ = false;
  DerivationBudget budget_;
  std::vector<std::unique_ptr<Buffer>> buffers_;
  std::optional<PreparedMac> mac_;
  std::vector<Part> parts_;
  size_t bags_ = 0;
  Pkcs12File out_;
};

Result<Pkcs12File> PfxReader::read(Bytes input) {
  auto pfx = converted(input, "malformed PFX");
  if (!pfx) return std::unexpected(pfx.error());

  // PFX { version INTEGER (3), authSafe ContentInfo, macData MacData OPTIONAL }
  der::Status status{"pkcs12: malformed PFX"};
  der::Reader in(*pfx, status);
  der::Reader seq = in.enter(der::kSequence);
  const int64_t version = seq.int64("pkcs12: malformed version");
  der::Reader authSafe = seq.enter(der::kSequence, "pkcs12: malformed authSafe");
  const std::string contentType = authSafe.oid("pkcs12: malformed authSafe");
  const bool isData = contentType == oids::kPkcs7Data;
  Bytes data;
  if (isData) {
    der::Reader content = authSafe.enter(der::contextConstructed(0), "pkcs12: malformed authSafe");
    data = content.octetString("pkcs12: malformed authSafe");
    content.expectEnd("pkcs12: malformed authSafe");
    authSafe.expectEnd("pkcs12: malformed authSafe");
  }
  const std::optional<der::Element> macData = seq.optional(der::kSequence);
  seq.expectEnd();
  if (status.failed()) return fail(status.message());
  if (version != 3) return fail("pkcs12: invalid version " + std::to_string(version));
  if (contentType == oids::kPkcs7SignedData) {
    return fail("pkcs12: public-key integrity mode (signedData) is not supported", ErrorKind::unsupported);
  }
  if (!isData) {
    return fail("pkcs12: authSafe of unsupported content type (OID: " + contentType + ")", ErrorKind::unsupported);
  }

  if (macData) {
    auto mac = readMacData(macData->encoding, passwords_.longest());
    if (!mac) return std::unexpected(mac.error());
    mac_ = std::move(*mac);
  }
  current_ = passwords_.forms().front();
  retry_ = !mac_ && passwords_.twoForms();

  auto safe = converted(data, "malformed authenticated safe");
  if (!safe) return std::unexpected(safe.error());
  if (auto ok = readAuthenticatedSafe(*safe); !ok) return std::unexpected(ok.error());
  if (auto ok = planDerivations(); !ok) return std::unexpected(ok.error());
  if (auto ok = checkMac(data); !ok) return std::unexpected(ok.error());

  for (Part& part : parts_) {
    if (auto ok = openPart(part); !ok) return std::unexpected(ok.error());
  }
  matchKeys();
  out_.password = current_;
  if (mac_) out_.mac = mac_->info;
  return std::move(out_);
}

// AuthenticatedSafe ::= SEQUENCE OF ContentInfo
Result<void> PfxReader::readAuthenticatedSafe(Bytes der) {
  der::Status status{"pkcs12: malformed authenticated safe"};
  der::Reader in(der, status);
  der::Reader seq = in.enter(der::kSequence);
  in.expectEnd();
  while (!seq.atEnd()) {
    const Bytes encoding = seq.element().encoding;
    if (status.failed()) break;
    if (parts_.size() == kMaxPkcs12Contents) {
      return fail("pkcs12: more than " + std::to_string(kMaxPkcs12Contents) + " contents", ErrorKind::limitExceeded);
    }
    Part& part = parts_.emplace_back();
    part.number = parts_.size();
    if (auto ok = readContentInfo(encoding, part); !ok) return ok;
  }
  if (status.failed()) return fail(status.message());
  return {};
}

// ContentInfo { contentType, [0] EXPLICIT content }: data holds SafeContents
// in an OCTET STRING; encryptedData holds EncryptedData { version,
// EncryptedContentInfo { contentType, contentEncryptionAlgorithm, [0]
// IMPLICIT encryptedContent }, [1] unprotectedAttrs (not read) }.
Result<void> PfxReader::readContentInfo(Bytes encoding, Part& part) {
  const std::string place = contentPlace(part.number);
  const std::string malformed = std::string(kPrefix) + place + ": malformed content info";
  der::Status status{malformed};
  der::Reader in(encoding, status);
  der::Reader seq = in.enter(der::kSequence);
  const std::string type = seq.oid();
  if (status.failed()) return fail(status.message());

  if (type == oids::kPkcs7Data) {
    der::Reader content = seq.enter(der::contextConstructed(0));
    const Bytes octets = content.octetString();
    content.expectEnd();
    seq.expectEnd();
    if (status.failed()) return fail(status.message());
    auto safeContents = converted(octets, place + ": malformed safe contents");
    if (!safeContents) return std::unexpected(safeContents.error());
    return readSafeContents(*safeContents, part, 0);
  }
  if (type == oids::kPkcs7EncryptedData) {
    der::Reader content = seq.enter(der::contextConstructed(0));
    const der::Element encrypted = content.element(der::kSequence);
    content.expectEnd();
    seq.expectEnd();
    if (status.failed()) return fail(status.message());
    const std::string bad = std::string(kPrefix) + place + ": malformed encrypted data";
    der::Status encryptedStatus{bad};
    der::Reader fields(encrypted.content, encryptedStatus);
    fields.int64();  // version: 0, or 2 with attributes
    der::Reader info = fields.enter(der::kSequence);
    const std::string innerType = info.oid();
    const der::AlgorithmIdentifier algorithm = der::readAlgorithmIdentifier(info);
    std::vector<uint8_t> ciphertext = der::implicitOctetString(info, 0);
    info.expectEnd();
    if (encryptedStatus.ok() && innerType != oids::kPkcs7Data) encryptedStatus.refuse(bad);
    if (encryptedStatus.failed()) return fail(encryptedStatus.message());
    auto sealed = prepare(algorithm, keep(std::move(ciphertext)), place);
    if (!sealed) return std::unexpected(sealed.error());
    part.sealed = std::move(*sealed);
    return {};
  }
  if (type == oids::kPkcs7EnvelopedData) {
    return fail(placed(place, Error{"envelopedData (public-key privacy mode) is not supported",
                                    ErrorKind::unsupported}));
  }
  return fail(placed(place, Error{"unsupported content type (OID: " + type + ")", ErrorKind::unsupported}));
}

// SafeContents ::= SEQUENCE OF SafeBag; a safeContentsBag's own SafeContents
// are read in its place, `depth` levels down.
Result<void> PfxReader::readSafeContents(Bytes der, Part& part, size_t depth) {
  der::Status status{std::string(kPrefix) + contentPlace(part.number) + ": malformed safe contents"};
  der::Reader in(der, status);
  der::Reader seq = in.enter(der::kSequence);
  in.expectEnd();
  while (!seq.atEnd()) {
    const Bytes encoding = seq.element().encoding;
    if (status.failed()) break;
    if (bags_ == kMaxPkcs12Bags) {
      return fail("pkcs12: more than " + std::to_string(kMaxPkcs12Bags) + " bags", ErrorKind::limitExceeded);
    }
    ++bags_;
    Bag bag;
    bag.number = ++part.bagsRead;
    if (auto ok = readBag(encoding, part, bag); !ok) return ok;
    if (bag.type != oids::kSafeContentsBag) {
      part.bags.push_back(std::move(bag));
      continue;
    }
    if (depth == kMaxSafeContentsNesting) {
      const std::string words =
          "safe contents nested deeper than " + std::to_string(kMaxSafeContentsNesting) + " levels";
      return fail(placed(bagPlace(part.number, bag.number), Error{words, ErrorKind::limitExceeded}));
    }
    if (auto ok = readSafeContents(bag.value.encoding, part, depth + 1); !ok) return ok;
  }
  if (status.failed()) return fail(status.message());
  return {};
}

// SafeBag { bagId, bagValue [0] EXPLICIT, bagAttributes SET OF OPTIONAL }.
Result<void> PfxReader::readBag(Bytes encoding, Part& part, Bag& bag) {
  const std::string place = bagPlace(part.number, bag.number);
  der::Status status{std::string(kPrefix) + place + ": malformed safe bag"};
  der::Reader in(encoding, status);
  der::Reader seq = in.enter(der::kSequence);
  bag.type = seq.oid();
  der::Reader value = seq.enter(der::contextConstructed(0));
  bag.value = value.element();
  value.expectEnd();
  const std::optional<der::Element> attributes = seq.optional(der::kSet);
  seq.expectEnd();
  if (status.failed()) return fail(status.message());
  if (attributes) {
    if (auto ok = readAttributes(attributes->content, place, bag); !ok) return ok;
  }
  if (bag.type != oids::kPkcs8ShroudedKeyBag) return {};

  // EncryptedPrivateKeyInfo { encryptionAlgorithm, encryptedData OCTET STRING }
  der::Status keyStatus{std::string(kPrefix) + place + ": malformed shrouded key bag"};
  der::Reader key = der::Reader(bag.value.encoding, keyStatus).enter(der::kSequence);
  const der::AlgorithmIdentifier algorithm = der::readAlgorithmIdentifier(key);
  const Bytes data = key.octetString();
  if (keyStatus.failed()) return fail(keyStatus.message());
  auto sealed = prepare(algorithm, data, place);
  if (!sealed) return std::unexpected(sealed.error());
  bag.shrouded = std::move(*sealed);
  return {};
}

// PKCS12Attribute { attrId, attrValues SET OF }: the first friendlyName
// (BMPString) and the first localKeyId (OCTET STRING); others are skipped.
Result<void> PfxReader::readAttributes(Bytes content, const std::string& place, Bag& bag) {
  const std::string start = std::string(kPrefix) + place + ": ";
  const std::string badName = start + "malformed friendly name";
  const std::string badId = start + "malformed local key id";
  der::Status status{start + "malformed bag attributes"};
  der::Reader set(content, status);
  while (!set.atEnd()) {
    der::Reader attribute = set.enter(der::kSequence);
    const std::string id = attribute.oid();
    der::Reader values = attribute.enter(der::kSet);
    attribute.expectEnd();
    if (id == oids::kFriendlyName && !bag.friendlyName) {
      const der::Element name = values.element(der::kBmpString, badName);
      if (status.failed()) break;
      auto text = der::decodeString(der::kBmpString, name.content);
      if (!text) return fail(badName);
      bag.friendlyName = std::move(*text);
    } else if (id == oids::kLocalKeyId && !bag.localKeyId) {
      const Bytes keyId = values.octetString(badId);
      if (status.ok()) bag.localKeyId = std::vector<uint8_t>(keyId.begin(), keyId.end());
    }
  }
  if (status.failed()) return fail(status.message());
  return {};
}

Result<Sealed> PfxReader::prepare(const der::AlgorithmIdentifier& algorithm, Bytes data, const std::string& place) {
  if (!pbeFamily(algorithm.oid)) {
    return fail(placed(place, Error{"unsupported encryption scheme (OID: " + algorithm.oid + ")",
                                    ErrorKind::unsupported}));
  }
  auto scheme = preparePbe(algorithm, passwords_.longest(), "pkcs12");
  if (!scheme) return fail(placed(place, scheme.error()));
  return Sealed{std::move(*scheme), data};
}

// Every derivation seen so far, together, before the first one runs.
Result<void> PfxReader::planDerivations() {
  bool within = !mac_ || budget_.take(mac_->work);
  for (const Part& part : parts_) {
    within = within && (!part.sealed || budget_.take(part.sealed->scheme.work));
    for (const Bag& bag : part.bags) within = within && (!bag.shrouded || budget_.take(bag.shrouded->scheme.work));
  }
  if (within) return {};
  Error over = derivationWorkOverLimit();
  over.message.insert(0, kPrefix);
  return fail(std::move(over));
}

Result<void> PfxReader::checkMac(Bytes data) {
  if (!mac_) return {};
  const auto& forms = passwords_.forms();
  for (size_t i = 0; i < forms.size(); ++i) {
    if (i > 0 && !budget_.take(mac_->work)) return fail(placed("mac", derivationWorkOverLimit()));
    if (verifyMac(*mac_, data, passwords_.in(forms[i]))) {
      current_ = forms[i];
      return {};
    }
  }
  return fail("pkcs12: mac verification failed: wrong password", ErrorKind::wrongPassword);
}

template <class Attempt>
auto PfxReader::withForms(Attempt attempt, uint64_t work, const std::string& place) -> decltype(attempt(Form::text)) {
  auto first = attempt(current_);
  // Only what a wrong form can cause: a failed decryption, or plaintext that
  // does not read.
  if (first || !retry_ ||
      (first.error().kind != ErrorKind::decryptionFailed && first.error().kind != ErrorKind::malformed)) {
    return first;
  }
  if (!budget_.take(work)) return fail(placed(place, derivationWorkOverLimit()));
  const Form other = passwords_.other(current_);
  auto second = attempt(other);
  if (!second) return first;
  current_ = other;
  return second;
}

Result<void> PfxReader::openPart(Part& part) {
  const std::string place = contentPlace(part.number);
  std::string scheme;
  if (part.sealed) {
    const size_t bagsBefore = bags_;
    auto bags = withForms(
        [&](Form form) -> Result<Part> {
          bags_ = bagsBefore;
          auto plain = pbeDecrypt(part.sealed->scheme, part.sealed->data, passwords_.in(form));
          if (!plain) return fail(placed(place, plain.error()));
          auto der = converted(Bytes(plain->data(), plain->size()), place + ": malformed safe contents");
          if (!der) return std::unexpected(der.error());
          Part opened;
          opened.number = part.number;
          if (auto ok = readSafeContents(*der, opened, 0); !ok) return std::unexpected(ok.error());
          return opened;
        },
        part.sealed->scheme.work, place);
    if (!bags) return std::unexpected(bags.error());
    part.bags = std::move(bags->bags);
    part.bagsRead = bags->bagsRead;
    // The keys met in here are charged now, before any of them is opened.
    for (const Bag& bag : part.bags) {
      if (bag.shrouded && !budget_.take(bag.shrouded->scheme.work)) {
        return fail(placed(bagPlace(part.number, bag.number), derivationWorkOverLimit()));
      }
    }
    scheme = part.sealed->scheme.name;
    noteScheme(scheme);
  }
  out_.contents.push_back(Pkcs12Content{.encrypted = part.sealed.has_value(), .scheme = scheme, .bags = part.bagsRead});
  return takeBags(part, scheme);
}

// The PrivateKeyInfo inside a shrouded key; BER plaintext is converted.
Result<PrivateKey> PfxReader::openKey(const Sealed& sealed, Form form) {
  auto plain = pbeDecrypt(sealed.scheme, sealed.data, passwords_.in(form));
  if (!plain) return std::unexpected(plain.error());
  const Bytes bytes(plain->data(), plain->size());
  auto key = readPrivateKeyInfo(bytes);
  if (key) return key;
  if (auto der = der::berToDer(bytes); der && !std::ranges::equal(*der, bytes)) {
    auto converted = readPrivateKeyInfo(*der);
    secureWipe(der->data(), der->size());
    if (converted) return converted;
  }
  return key;
}

Result<void> PfxReader::takeBags(const Part& part, const std::string& partScheme) {
  for (const Bag& bag : part.bags) {
    const std::string place = bagPlace(part.number, bag.number);
    if (bag.type == oids::kKeyBag || bag.type == oids::kPkcs8ShroudedKeyBag) {
      Result<PrivateKey> key = bag.shrouded ? withForms([&](Form form) { return openKey(*bag.shrouded, form); },
                                                        bag.shrouded->scheme.work, place)
                                            : readPrivateKeyInfo(bag.value.encoding);
      if (!key) return fail(placed(place, key.error()));
      Pkcs12Key entry{.key = std::move(*key),
                      .friendlyName = bag.friendlyName,
                      .localKeyId = bag.localKeyId,
                      .shrouded = bag.shrouded.has_value(),
                      .scheme = partScheme,
                      .certificate = std::nullopt,
                      .match = Pkcs12KeyMatch::none};
      if (bag.shrouded) {
        entry.scheme = bag.shrouded->scheme.name;
        noteScheme(entry.scheme);
      }
      out_.keys.push_back(std::move(entry));
    } else if (bag.type == oids::kCertBag) {
      if (auto ok = takeCertificate(bag, place, partScheme); !ok) return ok;
    } else if (bag.type == oids::kCrlBag) {
      ++out_.skipped.crls;
    } else if (bag.type == oids::kSecretBag) {
      ++out_.skipped.secrets;
    } else {
      ++out_.skipped.unknown;
    }
  }
  return {};
}

// CertBag { certId, certValue [0] EXPLICIT }; an X.509 certificate is DER in
// an OCTET STRING.
Result<void> PfxReader::takeCertificate(const Bag& bag, const std::string& place, const std::string& partScheme) {
  der::Status status{std::string(kPrefix) + place + ": malformed cert bag"};
  der::Reader seq = der::Reader(bag.value.encoding, status).enter(der::kSequence);
  const std::string certId = seq.oid();
  der::Reader value = seq.enter(der::contextConstructed(0));
  if (status.failed()) return fail(status.message());
  if (certId != oids::kX509CertificateType) {
    ++out_.skipped.otherCertificates;
    return {};
  }
  const Bytes der = value.octetString();
  value.expectEnd();
  if (status.failed()) return fail(status.message());
  if (out_.certificates.size() == kMaxPkcs12Certificates) {
    return fail("pkcs12: more than " + std::to_string(kMaxPkcs12Certificates) + " certificates",
                ErrorKind::limitExceeded);
  }
  auto certificate = decodeCertificate(der);
  if (!certificate) return fail(placed(place, certificate.error()));
  out_.certificates.push_back(Pkcs12Certificate{.certificate = std::move(*certificate),
                                                .friendlyName = bag.friendlyName,
                                                .localKeyId = bag.localKeyId,
                                                .scheme = partScheme});
  return {};
}

void PfxReader::matchKeys() {
  for (Pkcs12Key& key : out_.keys) {
    const auto& certificates = out_.certificates;
    for (size_t i = 0; i < certificates.size() && key.localKeyId; ++i) {
      if (certificates[i].localKeyId == key.localKeyId) {
        key.certificate = i;
        key.match = Pkcs12KeyMatch::localKeyId;
        break;
      }
    }
    for (size_t i = 0; i < certificates.size() && !key.certificate; ++i) {
      if (sameEcKey(certificates[i].certificate.publicKey, key.key)) {
        key.certificate = i;
        key.match = Pkcs12KeyMatch::publicKey;
      }
    }
  }
}

void PfxReader::noteScheme(const std::string& name) {
  for (const auto& known : out_.schemes) {
    if (known == name) return;
  }
  out_.schemes.push_back(name);
}

}  // namespace

Result<Pkcs12File> readPkcs12(Bytes input, const std::optional<std::string>& password) {
  return PfxReader(password).read(input);
}

Result<Pkcs12File> parsePkcs12File(const std::string& path, const std::optional<std::string>& password) {
  auto file = readInputFile(path);
  if (!file) return std::unexpected(file.error());
  const DecodedFile decoded = decodeFile(std::move(*file), true);
  auto contents = readPkcs12(decoded.der, password);
  if (!contents) return fail(std::move(contents.error()).within(ErrorKind::malformedPkcs12));
  return contents;
}
