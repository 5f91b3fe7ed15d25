#include "keys/sm2_decrypt.h"

#include <deque>
#include <utility>

#include "crypto/sm2.h"
#include "der/reader.h"

namespace {

// A reading to try: its parts, or why the value is not in its layout.
struct Reading {
  Sm2CipherTry attempt;
  std::optional<Sm2CipherValue> value;
};

Reading readingOf(CipherLayout layout, bool tolerant, Result<Sm2CipherValue> read) {
  Reading r;
  r.attempt.layout = layout;
  r.attempt.tolerant = tolerant;
  if (read) {
    r.attempt.c1Form = layout == CipherLayout::asn1 ? std::nullopt : std::optional(read->c1Form);
    r.value = std::move(*read);
  } else {
    r.attempt.detail = std::move(read.error().message);
  }
  return r;
}

void addAsn1(std::vector<Reading>& out, Bytes value) {
  Reading strict = readingOf(CipherLayout::asn1, false, readSm2CipherAsn1(value, false));
  const bool read = strict.value.has_value();
  out.push_back(std::move(strict));
  // The tolerant reading differs in the INTEGERs only: a value that is no
  // SEQUENCE at all is not tried again.
  if (!read && !value.empty() && value[0] == der::kSequence) {
    out.push_back(readingOf(CipherLayout::asn1, true, readSm2CipherAsn1(value, true)));
  }
}

void addRaw(std::vector<Reading>& out, Bytes value, std::span<const CipherLayout> orders) {
  const auto c1s = rawC1Readings(value);
  bool any = false;
  for (const auto& [form, c1] : c1s) {
    if (value.size() <= c1Bytes(form) + kSm2C3Bytes) continue;
    any = true;
    for (CipherLayout order : orders) {
      Reading r;
      r.attempt.layout = order;
      r.attempt.c1Form = form;
      r.value = rawCipherValue(value, order, form, c1);
      out.push_back(std::move(r));
    }
  }
  if (any) return;
  // No C1 with room for C3 and C2: each order says why, in the reader's words.
  for (CipherLayout order : orders) out.push_back(readingOf(order, false, readSm2CipherRaw(value, order)));
}

// d·C1 of the readings, once per distinct C1, and the mask once per C1 and
// length of C2.
class Secrets {
 public:
  explicit Secrets(const ECPrivateKey& key) : key_(key) {}

  const SecureBytes* shared(const ECPublicKey& c1) {
    for (auto& [point, secret] : shared_) {
      if (point == c1) return &secret;
    }
    auto secret = sm2SharedSecret(key_, c1);
    if (!secret) return nullptr;  // not a point of the curve: the readers let none through
    shared_.emplace_back(c1, std::move(*secret));
    return &shared_.back().second;
  }

  const SecureBytes& mask(const SecureBytes& secret, size_t length) {
    if (maskOf_ != &secret || mask_.size() != length) {
      mask_ = sm3Kdf(secret, length);
      maskOf_ = &secret;
    }
    return mask_;
  }

  size_t count() const { return shared_.size(); }

 private:
  const ECPrivateKey& key_;
  std::deque<std::pair<ECPublicKey, SecureBytes>> shared_;  // few: one per C1 reading; growing moves none
  const SecureBytes* maskOf_ = nullptr;
  SecureBytes mask_;
};

CipherTryOutcome outcomeOf(SM2DecryptFault fault) {
  switch (fault) {
    case SM2DecryptFault::zeroMask: return CipherTryOutcome::zeroMask;
    case SM2DecryptFault::hashMismatch: return CipherTryOutcome::hashMismatch;
    default: return CipherTryOutcome::malformed;
  }
}

}  // namespace

Sm2Decryption decryptSm2Value(const ECPrivateKey& key, Bytes value, std::optional<CipherLayout> layout) {
  static constexpr CipherLayout kBothOrders[] = {CipherLayout::c1c3c2, CipherLayout::c1c2c3};
  std::vector<Reading> readings;
  if (!layout || *layout == CipherLayout::asn1) addAsn1(readings, value);
  if (!layout) {
    addRaw(readings, value, kBothOrders);
  } else if (*layout != CipherLayout::asn1) {
    addRaw(readings, value, std::span(&*layout, 1));
  }

  Sm2Decryption out;
  Secrets secrets(key);
  for (Reading& r : readings) {
    Sm2CipherTry attempt = std::move(r.attempt);
    if (r.value) {
      const Sm2CipherValue& v = *r.value;
      const SecureBytes* secret = v.c2.size() > kMaxSm2MessageBytes ? nullptr : secrets.shared(v.c1);
      if (v.c2.size() > kMaxSm2MessageBytes) {
        attempt.outcome = CipherTryOutcome::tooLong;
      } else if (secret == nullptr) {
        attempt.outcome = CipherTryOutcome::malformed;
        attempt.detail = "C1 不是 SM2 曲线上的点";
      } else {
        auto message = sm2Unmask(*secret, secrets.mask(*secret, v.c2.size()), v.c3, v.c2);
        if (message) {
          attempt.outcome = CipherTryOutcome::opened;
          out.tried.push_back(std::move(attempt));
          out.value = std::move(*r.value);
          out.message = std::move(*message);
          break;
        }
        attempt.outcome = outcomeOf(message.error());
      }
    }
    out.tried.push_back(std::move(attempt));
  }
  out.sharedSecrets = secrets.count();
  return out;
}
