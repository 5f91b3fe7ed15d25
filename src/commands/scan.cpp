// scan: every key and certificate file under the paths given, recognised by
// its content and opened as show opens it, read on every core; then which
// key belongs to which certificate, which certificate issued which, and what
// expires.
#include "commands/scan.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "commands/commands.h"
#include "commands/option_values.h"
#include "display/command_text.h"
#include "os/clock.h"
#include "os/console.h"
#include "os/cores.h"
#include "os/terminal.h"
#include "text/datetime.h"
#include "text/quote.h"
#include "text/width.h"

namespace {

// The progress of a scan that runs longer than a second, on a console
// (standard error a terminal; nothing is written anywhere else): files read
// of files found, and the rate, redrawn in place and cleared at the end.
class ProgressLine {
 public:
  ProgressLine(const std::atomic<size_t>& found, const std::atomic<size_t>& done) : found_(found), done_(done) {
    if (!stderrIsTerminal()) return;
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
      // no progress line, the scan as ever
    }
  }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  ~ProgressLine() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    stop_.notify_all();
    thread_.join();
    if (width_ > 0) writeStderr("\r" + std::string(width_, ' ') + "\r");
  }

 private:
  using Clock = std::chrono::steady_clock;

  void run() {
    const Clock::time_point start = Clock::now();
    std::unique_lock lock(mutex_);
    while (!stop_.wait_for(lock, std::chrono::milliseconds(200), [this] { return stopped_; })) {
      const auto elapsed = std::chrono::duration<double>(Clock::now() - start).count();
      if (elapsed < 1.0) continue;
      const size_t done = done_.load(std::memory_order_relaxed);
      std::string line = scanProgressLine(done, found_.load(std::memory_order_relaxed),
                                          static_cast<uint64_t>(static_cast<double>(done) / elapsed));
      const size_t width = displayWidth(line);
      if (width < width_) line.append(width_ - width, ' ');
      width_ = std::max(width_, width);
      writeStderr("\r" + line);
    }
  }

  const std::atomic<size_t>& found_;
  const std::atomic<size_t>& done_;
  std::mutex mutex_;
  std::condition_variable stop_;
  bool stopped_ = false;
  size_t width_ = 0;  // the widest line drawn
  std::thread thread_;
};

Result<int64_t> expiringDays(const Options& options) {
  if (!options.expiring) return int64_t{30};
  auto days = decimalOption("--expiring", *options.expiring);
  if (!days || *days > 36'500) {
    return fail("无效的 --expiring: " + quote(*options.expiring) + " (应为 0 到 36500 的天数)", ErrorKind::invalidArgument);
  }
  return static_cast<int64_t>(*days);
}

Result<uint64_t> derivationBudget(const Options& options) {
  if (!options.kdfBudget) return kDefaultScanBudgetSeconds * kWorkUnitsPerSecond;
  auto seconds = decimalOption("--kdf-budget", *options.kdfBudget);
  if (!seconds || *seconds > kMaxScanBudgetSeconds) {
    return fail("无效的 --kdf-budget: " + quote(*options.kdfBudget) + " (应为 0 到 " +
                    std::to_string(kMaxScanBudgetSeconds) + " 的秒数)",
                ErrorKind::invalidArgument);
  }
  return *seconds * kWorkUnitsPerSecond;
}

}  // namespace

ScanTotals scanTotals(const std::vector<ScanEntry>& entries) {
  ScanTotals t;
  t.entries = entries.size();
  for (const ScanEntry& e : entries) {
    switch (e.status) {
      case ScanStatus::opened: ++t.opened; break;
      case ScanStatus::unrecognised: ++t.unrecognised; break;
      case ScanStatus::skipped: ++t.skipped; break;
      case ScanStatus::failed: ++t.failed; break;
      case ScanStatus::overBudget: ++t.overBudget; break;
    }
    for (const ScanCertificate& c : e.certificates) {
      ++t.certificates;
      t.expired += c.expired;
      t.expiring += c.expiring;
      t.notYetValid += c.notYetValid;
      ++(c.keys.count > 0 ? t.certificatesWithKey : t.certificatesWithoutKey);
      if (!c.issuerCertificate) {
        ++t.issuersNotInScan;
        continue;
      }
      ++t.issuersFound;
      t.selfSigned += c.selfSigned;
      t.signaturesInvalid += c.signature == ScanSignature::invalid;
      t.signaturesUnsupported += c.signature == ScanSignature::unsupported;
      t.signaturesNotChecked += c.signature == ScanSignature::notChecked;
      t.signaturesEmptyId += c.signature == ScanSignature::validEmptyId;
      t.signaturesGivenId += c.signature == ScanSignature::validGivenId;
    }
    for (const ScanKeyFacts& k : e.keys) {
      ++t.privateKeys;
      ++(k.certificates.count > 0 ? t.keysWithCertificate : t.keysWithoutCertificate);
    }
    t.otherKeys += e.otherKeys;
    t.publicKeys += e.publicKey.has_value();
  }
  return t;
}

ScanFacts scanWalk(Walk walk, const ScanSettings& settings, std::atomic<size_t>* done) {
  const size_t count = walk.entries.size();
  const size_t notWalked = static_cast<size_t>(std::ranges::count_if(
      walk.entries, [](const WalkEntry& e) { return e.named && e.kind == WalkEntry::Kind::failed; }));
  std::vector<ScannedFile> files(count);
  ScanBudget budget(settings.budget, count);
  onWorkers(count, settings.workers, [&](size_t i) {
    FileAllowance allowance(budget, i);
    files[i] = scanFile(walk.entries[i], settings, allowance);
    // The walk's entry is not needed again.
    walk.entries[i] = WalkEntry{};
    if (done) done->fetch_add(1, std::memory_order_relaxed);
  });
  relateScan(files, settings.workers, settings.sm2Id);
  ScanFacts facts;
  facts.entries.reserve(count);
  for (ScannedFile& file : files) facts.entries.push_back(std::move(file.entry));
  facts.totals = scanTotals(facts.entries);
  facts.derivationBudget = settings.budget;
  facts.derivationGranted = budget.granted();
  facts.expiringDays = settings.expiringDays;
  facts.foldersNotEntered = walk.foldersNotEntered;
  facts.pathsNotWalked = notWalked;
  facts.checkedAt = utcDateTime(settings.now);
  return facts;
}

Findings cmdScan(const Options& options) {
  Findings f;
  auto days = expiringDays(options);
  if (!days) return failed(std::move(f), std::move(days.error()));
  auto budget = derivationBudget(options);
  if (!budget) return failed(std::move(f), std::move(budget.error()));
  int64_t now = secondsSinceEpoch();
  if (options.at) {
    auto at = parseInstantText(*options.at);
    if (!at) return failed(std::move(f), Error{"--at 的时间 " + quote(*options.at) + " 无效: " + at.error().message,
                                              ErrorKind::invalidArgument});
    now = toUnixSeconds(*at);
  }
  ScanSettings settings;
  settings.passwords = &options.passwords;
  settings.defaultPassword = &options.password;
  settings.now = now;
  settings.expiringDays = *days;
  settings.budget = *budget;
  settings.workers = usableCores();
  settings.sm2Id = options.sm2Id ? &*options.sm2Id : nullptr;

  std::atomic<size_t> found = 0, done = 0;
  ScanFacts facts;
  {
    const ProgressLine progress(found, done);
    facts = scanWalk(walkPaths(options.paths, options.recursive, &found), settings, &done);
  }
  facts.paths = options.paths;
  facts.recursive = options.recursive;
  facts.all = options.all;
  facts.checkedAtGiven = options.at.has_value();
  facts.expiringGiven = options.expiring.has_value();
  facts.passwords = options.passwords.size();
  facts.sm2Id = options.sm2Id;
  // Status 1: a certificate expires within --expiring's days, or a path
  // given could not be walked (a cron job's folder gone).
  f.negative = (facts.expiringGiven && facts.totals.expired + facts.totals.expiring > 0) || facts.pathsNotWalked > 0;
  f.scan = std::move(facts);
  return f;
}
