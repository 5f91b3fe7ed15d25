// The parts of scan (scan.cpp): one file read down to its facts
// (scan_file.cpp), the budget of key derivation that the files of a run share
// (scan_budget.cpp), and the relations between their keys and certificates
// (scan_relations.cpp).
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "facts/scan_facts.h"
#include "keys/kdf_limits.h"
#include "os/walk.h"

// The budget's default: ten minutes of one core's key derivation (work units
// are about nanoseconds, keys/kdf_limits.h), some fifty files at the
// per-file limit, thousands of keys sealed as writers seal them today.
inline constexpr uint64_t kDefaultScanBudgetSeconds = 600;
// --kdf-budget's largest value: a year.
inline constexpr uint64_t kMaxScanBudgetSeconds = 31'536'000;
inline constexpr uint64_t kWorkUnitsPerSecond = 1'000'000'000;

// A certificate's DER is kept for the check of its signature (after the
// walk, once its issuer may be known) up to this size, and a file's
// certificates up to kMaxScanKeptPerFile together; past them the signature
// is not checked (ScanSignature::notChecked).
inline constexpr size_t kMaxScanKeptCertificate = size_t{64} << 10;
inline constexpr size_t kMaxScanKeptPerFile = size_t{1} << 20;
// The distinct keys among the certificates named as an issuer that are
// tried on one signature.
inline constexpr size_t kMaxScanIssuerKeys = 8;

// What every file of a run is read with.
struct ScanSettings {
  const std::vector<std::string>* passwords = nullptr;  // every -p, in order (empty: none given)
  const std::string* defaultPassword = nullptr;         // the build's default, the first guess of containers and key files
  int64_t now = 0;                                      // seconds since 1970: expiry is judged at it
  int64_t expiringDays = 30;
  uint64_t budget = kDefaultScanBudgetSeconds * kWorkUnitsPerSecond;
  unsigned workers = 1;
  // --sm2-id: the identifier an SM2 certificate signature is checked with
  // after the default (then the empty one); nullptr when not given.
  const std::string* sm2Id = nullptr;
};

// The budget of key derivation of one run, granted in walk order whatever
// order the workers read the files in, so that the files it covers are the
// same on every run. A file that derives asks before its first derivation
// (a key file for every password it may be tried with, FileAllowance) and is
// decided once every file before it in walk order has been decided and no
// file is still open: granted when it fits in what is left (what is granted
// stays counted, used or not). A PKCS#12 file asks for each password in turn,
// and may ask again after some of its derivations ran (the keys of an
// encrypted part): it stays open, and no file after it is decided, until it
// is done. A file that derives nothing is done at once.
class ScanBudget {
 public:
  ScanBudget(uint64_t total, size_t files);

  // File `file`'s first request (blocks until it can be decided). `open`:
  // it may ask again (askAgain) until done. `left` is set to what was left
  // before the decision.
  bool ask(size_t file, uint64_t work, bool open, uint64_t& left);
  // A later request of an open file, decided at once.
  bool askAgain(uint64_t work, uint64_t& left);
  // File `file` asks nothing more (every file is done once; again is harmless).
  void done(size_t file);

  uint64_t granted() const;

 private:
  void advance();

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t total_;
  uint64_t granted_ = 0;
  std::vector<uint8_t> state_;  // per file: 0 undecided, 1 decided, 2 decided and open
  size_t next_ = 0;             // files before it are decided
  size_t open_ = 0;
};

// The allowance of one file (keys/kdf_limits.h), which asks the run's budget
// in the file's name, once for all its tries.
class FileAllowance final : public DerivationAllowance {
 public:
  FileAllowance(ScanBudget& budget, size_t file) : budget_(budget), file_(file) {}
  ~FileAllowance() override { done(); }

  // The file is a PKCS#12 file (known once it is recognised), which asks
  // for each try and may ask again after derivations ran.
  void pkcs12(bool is) { pkcs12_ = is; }

  // Try `index` (from 0) of `tries` passwords begins: the first request
  // asks for every try left, the work of this one counted once per try.
  void beginTry(size_t index, size_t tries) {
    index_ = index;
    tries_ = tries;
  }
  bool allow(uint64_t work) override;
  void done() { budget_.done(file_); }

  uint64_t granted() const { return granted_; }
  // The request refused, when one was: its work and what was left.
  std::optional<std::array<uint64_t, 2>> refused() const { return refused_; }

 private:
  ScanBudget& budget_;
  size_t file_;
  bool pkcs12_ = false;
  size_t index_ = 0;
  size_t tries_ = 1;
  bool asked_ = false;
  uint64_t granted_ = 0;
  std::optional<std::array<uint64_t, 2>> refused_;
};

// What the relations need of a certificate besides its facts, dropped once
// they are found.
struct CertificateEvidence {
  std::vector<uint8_t> der;  // empty when over the bounds above
  std::vector<uint8_t> subjectName;  // SM3 of nameMatchKey of the subject
  std::vector<uint8_t> issuerName;   // ... of the issuer
  std::vector<uint8_t> keyInfo;      // SM3 of the SubjectPublicKeyInfo
  std::optional<std::vector<uint8_t>> subjectKeyId;
  std::optional<std::vector<uint8_t>> authorityKeyId;
};

struct ScannedFile {
  ScanEntry entry;
  std::vector<CertificateEvidence> evidence;  // one per entry.certificates
};

// work(i) for every i below `count`, on `workers` threads (this one among
// them; fewer when the system starts no more) that take the indexes in
// order. `work` throws nothing.
template <class Work>
void onWorkers(size_t count, unsigned workers, Work work) {
  std::atomic<size_t> next = 0;
  const auto loop = [&] {
    for (size_t i = next++; i < count; i = next++) work(i);
  };
  const size_t threads = std::min<size_t>(workers, count);
  std::vector<std::thread> others;
  try {
    for (size_t t = 1; t < threads; ++t) others.emplace_back(loop);
  } catch (const std::system_error&) {
    // the threads started share the work
  }
  loop();
  for (auto& t : others) t.join();
}

// One entry of the walk read and opened (every -p in turn, or the kind's
// first guess; never asked for), reduced to its facts; its bytes are gone
// (wiped) when it returns. A file that fails is an entry with its error.
ScannedFile scanFile(const WalkEntry& walked, const ScanSettings& settings, FileAllowance& allowance);

// The relations of every certificate and key to the others (ScanMatches,
// issuers and signatures), the signatures checked on `workers` threads, an
// SM2 one with the default identifier, then `sm2Id` (when given), then the
// empty one; the evidence is dropped.
void relateScan(std::vector<ScannedFile>& files, unsigned workers, const std::string* sm2Id = nullptr);

// The totals of the entries.
ScanTotals scanTotals(const std::vector<ScanEntry>& entries);

// Every entry of `walk` read on `settings.workers` threads (a worker per
// core), then related; the facts in walk order, the same on every run.
// `done` counts the entries read, for a progress line.
ScanFacts scanWalk(Walk walk, const ScanSettings& settings, std::atomic<size_t>* done = nullptr);
