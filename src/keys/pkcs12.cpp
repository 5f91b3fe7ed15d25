#include "keys/pkcs12.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>
#include <variant>

#include "crypto/pkcs12_kdf.h"
#include "base/secure_bytes.h"
#include "der/algorithm_identifier.h"
#include "der/ber.h"
#include "der/oids.h"
#include "der/pem.h"
#include "der/strings.h"
#include "der/writer.h"
#include "keys/kdf_limits.h"
#include "keys/pbe.h"
#include "os/files.h"

namespace {

using Form = Pkcs12PasswordForm;

constexpr std::string_view kPrefix = "pkcs12: ";

// "pkcs12: <where>: <cause>", the cause's own "pkcs12: " dropped and its
// kind kept.
Error placed(std::string_view where, const Error& cause) {
  // Only the "pkcs12: " prefix is cut: at "content 1", "pkcs12: invalid PBE parameters" becomes
  // "pkcs12: content 1: invalid PBE parameters", while a message starting with "pbes: " keeps that
  // start after the place.
  std::string_view words = cause.message;
  if (words.starts_with(kPrefix)) words.remove_prefix(kPrefix.size());
  return Error{std::string(kPrefix) + std::string(where) + ": " + std::string(words), cause.kind};
}

std::string contentPlace(size_t content) { return "content " + std::to_string(content); }
// Gives for instance "content 2, bag 5"; both numbers count from 1.
std::string bagPlace(size_t content, size_t bag) { return contentPlace(content) + ", bag " + std::to_string(bag); }

// A buffer that views point into, wiped when freed (decrypted parts hold
// plain keys, and so may plain ones), its size counted in the reader's
// total of bytes held while it lives.
class Buffer {
 public:
  Buffer(std::vector<uint8_t> bytes, uint64_t& held) : bytes_(std::move(bytes)), held_(held) { held_ += size(); }
  Buffer(SecureBytes bytes, uint64_t& held) : bytes_(std::move(bytes)), held_(held) { held_ += size(); }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  ~Buffer() {
    if (auto* plain = std::get_if<std::vector<uint8_t>>(&bytes_)) secureWipe(plain->data(), plain->size());
    held_ -= size();
  }
  Bytes view() const {
    return std::visit([](const auto& b) { return Bytes(b.data(), b.size()); }, bytes_);
  }

 private:
  size_t size() const { return view().size(); }
  std::variant<std::vector<uint8_t>, SecureBytes> bytes_;
  uint64_t& held_;
};

using Buffers = std::vector<std::unique_ptr<Buffer>>;

// The password in its forms (pkcs12.h tells the rule).
class Passwords {
 public:
  explicit Passwords(PasswordView given) : forms_(pkcs12PasswordForms(given)) {
    utf8_.assign(given.bytes().begin(), given.bytes().end());
    bmp_ = pkcs12Password(given.text());
  }

  // The forms in the order they are tried.
  const std::vector<Form>& forms() const { return forms_; }
  bool twoForms() const { return forms_.size() == 2; }
  // Meaningful only when there are two forms; for Form::text it would answer empty, so callers
  // check twoForms() first, as retry_ does.
  Form other(Form f) const { return f == Form::empty ? Form::absent : Form::empty; }

  // The result views utf8_ and bmp_, so it must not outlive this object. Absent and empty differ
  // only in the PKCS#12 octets (none against bmp_); the PBES octets are empty for both, so for
  // PBES2 and PBES1 the two forms are the same password.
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
  // Holds views into the encoding for its parameters, as `data` does for the ciphertext; both rely
  // on the reader's kept buffers.
  PreparedPbe scheme;
  Bytes data;
};

// A bag as read, its parts views into the buffers of the file: nothing is
// copied out of it until it is taken.
struct Bag {
  size_t number = 0;  // in its content, 1-based
  std::string type;
  der::Element value;  // what [0] holds
  std::optional<Bytes> friendlyName;  // the BMPString's contents, checked
  std::optional<Bytes> localKeyId;
  std::optional<Sealed> shrouded;  // a pkcs8ShroudedKeyBag's key
};

// A certificate checked where its bag was read and decoded again once every
// part is open: until then only its DER is held (a ParsedCertificate holds
// several times as much).
struct PendingCertificate {
  Bytes der;
  std::string place;
  std::optional<std::string> friendlyName;
  std::optional<std::vector<uint8_t>> localKeyId;
  std::optional<PbeScheme> scheme;
};

// One ContentInfo of the authenticated safe.
struct Part {
  size_t number = 0;  // 1-based
  std::optional<Sealed> sealed;  // encryptedData
  std::vector<Bag> bags;
  size_t bagsRead = 0;
  Buffers buffers;  // what its bags point into: freed once they are taken
};

class PfxReader {
 public:
  PfxReader(PasswordView password, uint64_t heldElsewhere, DerivationAllowance* allowance)
      : passwords_(password), heldElsewhere_(heldElsewhere), allowance_(allowance) {}

  Result<Pkcs12File> read(Bytes input);

 private:
  Bytes keep(Buffers& into, std::vector<uint8_t> bytes) {
    into.push_back(std::make_unique<Buffer>(std::move(bytes), kept_));
    return into.back()->view();
  }
  // The DER of BER `input`: `input` itself when it is DER already, else a
  // copy kept in `into`; a fault is "pkcs12: <what>: <asn1 message>".
  Result<Bytes> converted(Bytes input, std::string_view what, Buffers& into) {
    auto der = der::berToDerIfNeeded(input);
    if (!der) return fail(std::string(kPrefix) + std::string(what) + ": " + der.error().message);
    if (!*der) return input;
    return keep(into, std::move(**der));
  }
  // The bytes of the file in memory now: the input, the caller's copies and
  // the reader's own buffers.
  uint64_t held() const { return input_ + heldElsewhere_ + kept_ + taken_; }
  // A bag's attributes as the findings keep them, counted as held.
  std::optional<std::string> nameOf(const std::optional<Bytes>& bmp) {
    if (!bmp) return std::nullopt;
    auto text = der::decodeString(der::kBmpString, *bmp);  // checked when the bag was read
    if (!text) return std::nullopt;
    taken_ += text->size();
    return std::move(*text);
  }
  std::optional<std::vector<uint8_t>> idOf(const std::optional<Bytes>& id) {
    if (!id) return std::nullopt;
    taken_ += id->size();
    return std::vector<uint8_t>(id->begin(), id->end());
  }
  // How many times each derivation of a part or key may run: twice where a
  // second form is tried after the first fails.
  uint64_t tries() const { return retry_ ? 2 : 1; }

  Result<void> readAuthenticatedSafe(Bytes der);
  Result<void> readContentInfo(Bytes encoding, Part& part);
  Result<void> readSafeContents(Bytes der, Part& part, size_t depth);
  Result<void> readBag(Bytes encoding, Part& part, Bag& bag);
  Result<void> readAttributes(Bytes content, const std::string& place, Bag& bag);
  Result<Sealed> prepare(const der::AlgorithmIdentifier& algorithm, Bytes data, const std::string& place);

  Result<void> planDerivations();
  Result<void> fitsMemory(const Sealed& sealed, const std::string& place) const;
  Result<void> checkMac(Bytes data);
  Result<void> openPart(Part& part);
  Result<void> takeBags(const Part& part, const std::optional<PbeScheme>& partScheme);
  Result<void> takeCertificate(const Bag& bag, const std::string& place, const std::optional<PbeScheme>& partScheme,
                               bool transient);
  Result<void> decodeCertificates();
  Result<PrivateKey> openKey(const Sealed& sealed, Form form);
  void matchKeys();
  void noteScheme(const PbeScheme& scheme);

  // Runs `attempt` with the current form and, when the file allows it (no
  // MAC, an empty or absent password), once more with the other; both
  // derivations were counted beforehand.
  template <class Attempt>
  auto withForms(Attempt attempt) -> decltype(attempt(Form::text));

  // Members that buffers count into come first: they outlive the buffers.
  uint64_t kept_ = 0;
  uint64_t taken_ = 0;  // what the findings hold so far: names and ids
  uint64_t input_ = 0;
  Passwords passwords_;
  uint64_t heldElsewhere_ = 0;
  Form current_ = Form::text;
  bool retry_ = false;
  DerivationBudget budget_;
  DerivationAllowance* allowance_ = nullptr;  // a budget beyond the file's, asked before derivations run
  Buffers buffers_;  // the PFX's and the authenticated safe's DER, joined ciphertext: kept to the end
  std::optional<PreparedMac> mac_;
  std::vector<Part> parts_;
  std::vector<PendingCertificate> pending_;
  // Bags met in all contents together, nested ones and their containers included; compared with
  // kMaxPkcs12Bags.
  size_t bags_ = 0;
  Pkcs12File out_;
};

Result<Pkcs12File> PfxReader::read(Bytes input) {
  input_ = input.size();
  auto pfx = converted(input, "malformed PFX", buffers_);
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

  auto safe = converted(data, "malformed authenticated safe", buffers_);
  if (!safe) return std::unexpected(safe.error());
  if (auto ok = readAuthenticatedSafe(*safe); !ok) return std::unexpected(ok.error());
  if (auto ok = planDerivations(); !ok) return std::unexpected(ok.error());
  if (auto ok = checkMac(data); !ok) return std::unexpected(ok.error());

  for (Part& part : parts_) {
    if (auto ok = openPart(part); !ok) return std::unexpected(ok.error());
  }
  if (auto ok = decodeCertificates(); !ok) return std::unexpected(ok.error());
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
    // Checked before the append, so exactly kMaxPkcs12Contents are accepted and the next one
    // fails.
    if (parts_.size() == kMaxPkcs12Contents) {
      return fail("pkcs12: more than " + std::to_string(kMaxPkcs12Contents) + " contents", ErrorKind::limitExceeded);
    }
    // The reference holds because readContentInfo adds nothing to parts_; a later append may move
    // the parts.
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
    auto safeContents = converted(octets, place + ": malformed safe contents", part.buffers);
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
    // [0] IMPLICIT encryptedContent: read in place when primitive (DER),
    // joined from its segments otherwise.
    Bytes ciphertext;
    std::vector<uint8_t> joined;
    if (info.peek(der::contextPrimitive(0))) {
      ciphertext = info.element(der::contextPrimitive(0)).content;
    } else {
      joined = der::implicitOctetString(info, 0);
    }
    info.expectEnd();
    if (encryptedStatus.ok() && innerType != oids::kPkcs7Data) encryptedStatus.refuse(bad);
    if (encryptedStatus.failed()) return fail(encryptedStatus.message());
    if (ciphertext.empty()) ciphertext = keep(buffers_, std::move(joined));
    auto sealed = prepare(algorithm, ciphertext, place);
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
  // Nested calls share `part`, so their bags land in the same flat list, in file order, and errors
  // name the outer content.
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
    // Numbering runs on through nested contents: if bag 1 is a container with two bags, those are
    // 2 and 3 and the bag after the container is 4.
    bag.number = ++part.bagsRead;
    if (auto ok = readBag(encoding, part, bag); !ok) return ok;
    // A container is not stored itself; only the bags inside it are, so its own name and id go no
    // further.
    if (bag.type != oids::kSafeContentsBag) {
      part.bags.push_back(std::move(bag));
      continue;
    }
    // The outermost contents are depth 0. Were the limit 2, depths 0, 1 and 2 would be read and a
    // container found at depth 2 refused. This bounds the recursion.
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
  // Other types are left as a raw value for takeBags. A shrouded key is prepared here because its
  // work has to be known before any derivation starts.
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
      if (!der::decodeString(der::kBmpString, name.content)) return fail(badName);
      bag.friendlyName = name.content;
    } else if (id == oids::kLocalKeyId && !bag.localKeyId) {
      const Bytes keyId = values.octetString(badId);
      if (status.ok()) bag.localKeyId = keyId;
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
  // The memory held is checked with the work, once every part is read.
  auto scheme = preparePbe(algorithm, passwords_.longest(), "pkcs12", PbeRules{});
  if (!scheme) return fail(placed(place, scheme.error()));
  return Sealed{std::move(*scheme), data};
}

Result<void> PfxReader::fitsMemory(const Sealed& sealed, const std::string& place) const {
  if (memoryFits(sealed.scheme.memory, held())) return {};
  return fail(placed(place, derivationMemoryOverLimit(held())));
}

// Every derivation seen so far with all its tries, together, before the
// first one runs; and the memory each holds with the file. Until a
// derivation runs the reader holds no more than now: the parts before it
// are freed, its own plaintext does not exist yet.
Result<void> PfxReader::planDerivations() {
  DerivationBudget once;  // each derivation tried once
  bool within = true, withinOnce = true;
  const auto count = [&](uint64_t work, uint64_t times) {
    withinOnce = withinOnce && once.take(work);
    for (uint64_t i = 0; i < times; ++i) within = within && budget_.take(work);
  };
  if (mac_) count(mac_->work, passwords_.forms().size());
  for (const Part& part : parts_) {
    if (part.sealed) count(part.sealed->scheme.work, tries());
    for (const Bag& bag : part.bags) {
      if (bag.shrouded) count(bag.shrouded->scheme.work, tries());
    }
  }
  if (!within) {
    Error over = derivationWorkOverLimit();
    over.message.insert(0, kPrefix);
    if (withinOnce) over.message += " (无密码与空密码两种形式各计一次)";
    return fail(std::move(over));
  }
  for (const Part& part : parts_) {
    if (part.sealed) {
      if (auto ok = fitsMemory(*part.sealed, contentPlace(part.number)); !ok) return ok;
    }
    for (const Bag& bag : part.bags) {
      if (!bag.shrouded) continue;
      if (auto ok = fitsMemory(*bag.shrouded, bagPlace(part.number, bag.number)); !ok) return ok;
    }
  }
  if (allowance_ && budget_.spent() > 0 && !allowance_->allow(budget_.spent())) {
    Error refused = derivationBudgetRefused(budget_.spent());
    refused.message.insert(0, kPrefix);
    return fail(std::move(refused));
  }
  return {};
}

Result<void> PfxReader::checkMac(Bytes data) {
  if (!mac_) return {};
  for (const Form form : passwords_.forms()) {
    if (verifyMac(*mac_, data, passwords_.in(form))) {
      current_ = form;
      return {};
    }
  }
  return fail("pkcs12: mac verification failed: wrong password", ErrorKind::wrongPassword);
}

template <class Attempt>
auto PfxReader::withForms(Attempt attempt) -> decltype(attempt(Form::text)) {
  auto first = attempt(current_);
  // Only what a wrong form can cause: a failed decryption, or plaintext that
  // does not read.
  if (first || !retry_ ||
      (first.error().kind != ErrorKind::decryptionFailed && first.error().kind != ErrorKind::malformed)) {
    return first;
  }
  const Form other = passwords_.other(current_);
  auto second = attempt(other);
  if (!second) return first;
  current_ = other;
  return second;
}

Result<void> PfxReader::openPart(Part& part) {
  const std::string place = contentPlace(part.number);
  std::optional<PbeScheme> scheme;
  if (part.sealed) {
    const size_t bagsBefore = bags_;
    auto opened = withForms([&](Form form) -> Result<Part> {
      bags_ = bagsBefore;
      Part p;
      p.number = part.number;
      auto plain = pbeDecrypt(part.sealed->scheme, part.sealed->data, passwords_.in(form));
      if (!plain) return fail(placed(place, plain.error()));
      p.buffers.push_back(std::make_unique<Buffer>(std::move(*plain), kept_));
      auto der = converted(p.buffers.back()->view(), place + ": malformed safe contents", p.buffers);
      if (!der) return std::unexpected(der.error());
      if (auto ok = readSafeContents(*der, p, 0); !ok) return std::unexpected(ok.error());
      return p;
    });
    if (!opened) return std::unexpected(opened.error());
    part.bags = std::move(opened->bags);
    part.bagsRead = opened->bagsRead;
    part.buffers = std::move(opened->buffers);
    // The keys met in here are counted now, before any of them is opened.
    const uint64_t spentBefore = budget_.spent();
    for (const Bag& bag : part.bags) {
      if (!bag.shrouded) continue;
      const std::string at = bagPlace(part.number, bag.number);
      for (uint64_t i = 0; i < tries(); ++i) {
        if (!budget_.take(bag.shrouded->scheme.work)) return fail(placed(at, derivationWorkOverLimit()));
      }
      if (auto ok = fitsMemory(*bag.shrouded, at); !ok) return ok;
    }
    const uint64_t keysWork = budget_.spent() - spentBefore;
    if (allowance_ && keysWork > 0 && !allowance_->allow(keysWork)) {
      return fail(placed(place, derivationBudgetRefused(keysWork)));
    }
    scheme = part.sealed->scheme.scheme;
    noteScheme(*scheme);
  }
  out_.contents.push_back(Pkcs12Content{.encrypted = part.sealed.has_value(), .scheme = scheme, .bags = part.bagsRead});
  auto taken = takeBags(part, scheme);
  // Everything of the part is in the file's findings now.
  part.bags.clear();
  part.buffers.clear();
  return taken;
}

// The PrivateKeyInfo inside a shrouded key; BER plaintext is converted.
Result<PrivateKey> PfxReader::openKey(const Sealed& sealed, Form form) {
  auto plain = pbeDecrypt(sealed.scheme, sealed.data, passwords_.in(form));
  if (!plain) return std::unexpected(plain.error());
  const Bytes bytes(plain->data(), plain->size());
  auto key = readPrivateKeyInfo(bytes);
  if (key) return key;
  if (auto der = der::berToDerIfNeeded(bytes); der && *der) {
    auto converted = readPrivateKeyInfo(**der);
    secureWipe((*der)->data(), (*der)->size());
    if (converted) return converted;
  }
  return key;
}

Result<void> PfxReader::takeBags(const Part& part, const std::optional<PbeScheme>& partScheme) {
  // The part's bags point into its own buffers (its plaintext, its DER), freed
  // after this: what is kept of them is copied.
  const bool transient = !part.buffers.empty();
  for (const Bag& bag : part.bags) {
    const std::string place = bagPlace(part.number, bag.number);
    if (bag.type == oids::kKeyBag || bag.type == oids::kPkcs8ShroudedKeyBag) {
      Result<PrivateKey> key = bag.shrouded ? withForms([&](Form form) { return openKey(*bag.shrouded, form); })
                                            : readPrivateKeyInfo(bag.value.encoding);
      if (!key) return fail(placed(place, key.error()));
      Pkcs12Key entry{.key = std::move(*key),
                      .friendlyName = nameOf(bag.friendlyName),
                      .localKeyId = idOf(bag.localKeyId),
                      .shrouded = bag.shrouded.has_value(),
                      .scheme = partScheme,
                      .certificate = std::nullopt,
                      .match = Pkcs12KeyMatch::none,
                      .certificateMatch = KeyCertificateMatch::cannotTell};
      if (bag.shrouded) {
        entry.scheme = bag.shrouded->scheme.scheme;
        noteScheme(*entry.scheme);
      }
      out_.keys.push_back(std::move(entry));
    } else if (bag.type == oids::kCertBag) {
      if (auto ok = takeCertificate(bag, place, partScheme, transient); !ok) return ok;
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
// an OCTET STRING. Its faults are found here, in file order; what is kept
// until every part is open is its DER (copied when its part's buffers go).
Result<void> PfxReader::takeCertificate(const Bag& bag, const std::string& place,
                                        const std::optional<PbeScheme>& partScheme, bool transient) {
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
  if (pending_.size() == kMaxPkcs12Certificates) {
    return fail("pkcs12: more than " + std::to_string(kMaxPkcs12Certificates) + " certificates",
                ErrorKind::limitExceeded);
  }
  if (auto certificate = decodeCertificate(der, NameReading::lenient); !certificate) return fail(placed(place, certificate.error()));
  const Bytes kept = transient ? keep(buffers_, std::vector<uint8_t>(der.begin(), der.end())) : der;
  pending_.push_back(PendingCertificate{.der = kept,
                                        .place = place,
                                        .friendlyName = nameOf(bag.friendlyName),
                                        .localKeyId = idOf(bag.localKeyId),
                                        .scheme = partScheme});
  return {};
}

// Every key derived: the certificates decoded again, in file order.
Result<void> PfxReader::decodeCertificates() {
  for (PendingCertificate& c : pending_) {
    auto certificate = decodeCertificate(c.der, NameReading::lenient);
    if (!certificate) return fail(placed(c.place, certificate.error()));
    out_.certificates.push_back(Pkcs12Certificate{.certificate = std::move(*certificate),
                                                  .friendlyName = std::move(c.friendlyName),
                                                  .localKeyId = std::move(c.localKeyId),
                                                  .scheme = c.scheme});
  }
  pending_.clear();
  return {};
}

void PfxReader::matchKeys() {
  const auto& certificates = out_.certificates;
  std::vector<KeyCertificateMatch> verdicts(certificates.size());
  for (Pkcs12Key& key : out_.keys) {
    for (size_t i = 0; i < certificates.size(); ++i) verdicts[i] = matchKeyCertificate(key.key, certificates[i].certificate);
    const auto tied = [&](size_t i) { return key.localKeyId && certificates[i].localKeyId == key.localKeyId; };
    const auto first = [&](auto accept) -> std::optional<size_t> {
      for (size_t i = 0; i < certificates.size(); ++i) {
        if (accept(i)) return i;
      }
      return std::nullopt;
    };
    using M = KeyCertificateMatch;
    if (auto i = first([&](size_t j) { return tied(j) && verdicts[j] == M::matches; })) {
      key.certificate = i;
      key.match = Pkcs12KeyMatch::localKeyId;
    } else if (auto k = first([&](size_t j) { return verdicts[j] == M::matches; })) {
      key.certificate = k;
      key.match = Pkcs12KeyMatch::publicKey;
    } else if (auto t = first([&](size_t j) { return tied(j) && verdicts[j] == M::cannotTell; })) {
      key.certificate = t;
      key.match = Pkcs12KeyMatch::localKeyId;
    }
    if (key.certificate) key.certificateMatch = verdicts[*key.certificate];
  }
}

void PfxReader::noteScheme(const PbeScheme& scheme) {
  if (std::ranges::find(out_.schemes, scheme) == out_.schemes.end()) out_.schemes.push_back(scheme);
}

}  // namespace

std::vector<Pkcs12PasswordForm> pkcs12PasswordForms(PasswordView password) {
  if (!password.text().empty()) return {Form::text};
  if (password.present()) return {Form::empty, Form::absent};
  return {Form::absent, Form::empty};
}

Result<Pkcs12File> readPkcs12(Bytes input, PasswordView password, uint64_t heldElsewhere,
                              DerivationAllowance* allowance) {
  return PfxReader(password, heldElsewhere, allowance).read(input);
}

bool hasPfxShape(Bytes input) {
  // The next element's header within `rest`, which it must not pass.
  const auto next = [&](Bytes rest, uint8_t tag) -> std::optional<der::BerHeader> {
    auto h = der::readBerHeader(rest);
    if (!h || h->tag != tag) return std::nullopt;
    return h;
  };
  const auto outer = next(input, der::kSequence);
  if (!outer) return false;
  Bytes rest = input.subspan(outer->headerLength);
  const auto version = next(rest, der::kInteger);
  if (!version || version->indefinite) return false;
  const Bytes number = rest.subspan(version->headerLength, version->length);
  rest = rest.subspan(version->headerLength + version->length);
  const auto authSafe = next(rest, der::kSequence);
  if (!authSafe) return false;
  rest = rest.subspan(authSafe->headerLength);
  const auto type = next(rest, der::kOid);
  if (!type || type->indefinite) return false;
  // The OID element on its own, in DER (its length in the shortest form).
  der::Writer oid;
  oid.add(der::kOid, rest.subspan(type->headerLength, type->length));
  der::Status status;
  const std::string dotted = der::Reader(oid.bytes(), status).oid();
  return number.size() == 1 && number[0] == 3 && status.ok() && dotted == oids::kPkcs7Data;
}

Result<Pkcs12File> parsePkcs12File(const std::string& path, PasswordView password) {
  auto file = readInputFile(path);
  if (!file) return std::unexpected(file.error());
  const DecodedFile decoded = decodeFile(std::move(*file), true);
  auto contents = readPkcs12(decoded.der, password);
  if (!contents) return fail(std::move(contents.error()).within(ErrorKind::malformedPkcs12));
  return contents;
}
