// scan's budget of key derivation: granted in walk order (commands/scan.h).
#include <limits>

#include "commands/scan.h"

namespace {

constexpr uint8_t kUndecided = 0, kDecided = 1, kOpen = 2;

}  // namespace

ScanBudget::ScanBudget(uint64_t total, size_t files) : total_(total), state_(files, kUndecided) {}

void ScanBudget::advance() {
  while (next_ < state_.size() && state_[next_] != kUndecided) ++next_;
}

bool ScanBudget::ask(size_t file, uint64_t work, bool open, uint64_t& left) {
  std::unique_lock lock(mutex_);
  // (A file already done that asks is decided at once rather than never.)
  changed_.wait(lock, [&] { return (next_ == file && open_ == 0) || state_[file] != kUndecided; });
  left = total_ - granted_;
  const bool granted = work <= left;
  if (granted) granted_ += work;
  if (state_[file] == kUndecided) {
    state_[file] = granted && open ? kOpen : kDecided;
    if (state_[file] == kOpen) ++open_;
  }
  advance();
  changed_.notify_all();
  return granted;
}

bool ScanBudget::askAgain(uint64_t work, uint64_t& left) {
  std::lock_guard lock(mutex_);
  left = total_ - granted_;
  if (work > left) return false;
  granted_ += work;
  return true;
}

void ScanBudget::done(size_t file) {
  std::lock_guard lock(mutex_);
  if (state_[file] == kOpen) --open_;
  state_[file] = kDecided;
  advance();
  changed_.notify_all();
}

uint64_t ScanBudget::granted() const {
  std::lock_guard lock(mutex_);
  return granted_;
}

bool FileAllowance::allow(uint64_t work) {
  if (refused_) return false;
  uint64_t left = 0;
  if (!asked_) {
    asked_ = true;
    // A key file: every try left, each counted with this one's work (a
    // password's length changes a scheme's estimate by a few hash blocks at
    // most). A PKCS#12 file stays open and asks for each try in turn.
    const uint64_t tries = pkcs12_ ? 1 : tries_ - index_;
    const uint64_t all =
        work > std::numeric_limits<uint64_t>::max() / tries ? std::numeric_limits<uint64_t>::max() : work * tries;
    if (!budget_.ask(file_, all, pkcs12_, left)) {
      refused_ = std::array<uint64_t, 2>{all, left};
      return false;
    }
    granted_ += all;
    return true;
  }
  if (!pkcs12_) return true;  // counted with the first try
  if (!budget_.askAgain(work, left)) {
    refused_ = std::array<uint64_t, 2>{work, left};
    return false;
  }
  granted_ += work;
  return true;
}
