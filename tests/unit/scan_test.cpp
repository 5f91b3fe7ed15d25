// scan's reading and relations over trees made from the fixtures: files
// changed between the walk and the read, the pairs and chains found, and the
// budget of key derivation covering the same files on every run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "commands/scan.h"
#include "os/files.h"

namespace {

namespace fs = std::filesystem;

const std::string kFixtures = TAVRIK_FIXTURES;

class Scanning : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("tavrik-scan-test-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    previous_ = fs::current_path();
    fs::current_path(root_);
    settings_.passwords = &passwords_;
    settings_.defaultPassword = &defaultPassword_;
    settings_.now = 1'800'000'000;  // 2027-01-15
    settings_.workers = 4;
  }
  void TearDown() override {
    fs::current_path(previous_);
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  static void copy(const std::string& fixture, const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::remove(to);
    fs::copy_file(kFixtures + "/" + fixture, to);
  }
  static std::string joined(std::initializer_list<const char*> names) {
    std::string path;
    for (const char* n : names) {
      if (!path.empty()) path += static_cast<char>(fs::path::preferred_separator);
      path += n;
    }
    return path;
  }
  const ScanEntry& entry(const ScanFacts& facts, const std::string& path) {
    for (const auto& e : facts.entries) {
      if (e.path == path) return e;
    }
    ADD_FAILURE() << "no entry " << path;
    static const ScanEntry none;
    return none;
  }

  fs::path root_, previous_;
  std::vector<std::string> passwords_;
  std::string defaultPassword_ = TAVRIK_DEFAULT_PASSWORD;
  ScanSettings settings_;
};

struct ChangeCase {
  const char* name;
  ScanStatus status;
  ErrorKind kind;
  std::string message;  // Error::message
};

// A file the walk found that is gone, or another thing, when its turn to be
// read comes is a row with its error; the others are read as ever.
TEST_F(Scanning, AFileChangedOrRemovedAfterTheWalkIsARowWithItsError) {
  for (const char* name : {"removed.cer", "folder.cer", "changed.cer", "grown.cer", "kept.cer", "fifo.cer", "link.cer"}) {
    copy("verify/sm2-leaf.der", fs::path("t") / name);
  }
  Walk walk = walkPaths({"t"}, true);
  ASSERT_EQ(walk.entries.size(), 7u);
  fs::remove("t/removed.cer");
  fs::remove("t/folder.cer");
  fs::create_directory("t/folder.cer");
  copy("certs/duplicate-basic-constraints.der", "t/changed.cer");
  fs::resize_file("t/grown.cer", kMaxInputBytes + 1);
#ifndef _WIN32
  fs::remove("t/fifo.cer");
  ASSERT_EQ(::mkfifo("t/fifo.cer", 0600), 0);  // read without waiting for a writer
  fs::remove("t/link.cer");
  fs::create_symlink("kept.cer", "t/link.cer");  // not followed
#endif
  const ScanFacts facts = scanWalk(std::move(walk), settings_);
  const std::string t = joined({"t", ""});
  const ChangeCase cases[] = {
      {"removed.cer", ScanStatus::failed, ErrorKind::fileUnreadable,
       "读取文件失败: open " + t + "removed.cer: No such file or directory"},
#ifdef _WIN32
      {"folder.cer", ScanStatus::failed, ErrorKind::fileUnreadable, "读取文件失败: read " + t + "folder.cer: Is a directory"},
#else
      {"folder.cer", ScanStatus::failed, ErrorKind::fileUnreadable, "读取文件失败: read " + t + "folder.cer: not a regular file"},
      {"fifo.cer", ScanStatus::failed, ErrorKind::fileUnreadable, "读取文件失败: read " + t + "fifo.cer: not a regular file"},
      {"link.cer", ScanStatus::failed, ErrorKind::fileUnreadable,
       "读取文件失败: open " + t + "link.cer: Too many levels of symbolic links"},
#endif
      {"changed.cer", ScanStatus::failed, ErrorKind::malformedCertificate,
       "解析证书失败: x509: certificate contains duplicate extension with OID \"2.5.29.19\""},
      {"grown.cer", ScanStatus::failed, ErrorKind::limitExceeded, "读取文件失败: read " + t + "grown.cer: input exceeds the 64 MiB limit"},
      {"kept.cer", ScanStatus::opened, ErrorKind::malformed, ""},
  };
  for (const auto& c : cases) {
    const ScanEntry& e = entry(facts, t + c.name);
    EXPECT_EQ(e.status, c.status) << c.name;
    if (c.message.empty()) {
      EXPECT_FALSE(e.error) << c.name;
      EXPECT_EQ(e.certificates.size(), 1u) << c.name;
      continue;
    }
    ASSERT_TRUE(e.error) << c.name;
    EXPECT_EQ(e.error->kind, c.kind) << c.name;
    EXPECT_EQ(e.error->message, c.message) << c.name;
  }
  EXPECT_EQ(entry(facts, t + "removed.cer").error->summary, "找不到文件 " + t + "removed.cer：请检查路径和文件名");
}

// Who issued whom and which key is whose, across files; copies of one
// certificate each name the same issuer, and a self-signed one itself.
TEST_F(Scanning, PairsAndChainsAcrossFiles) {
  copy("verify/sm2-root.pem", "t/1-root.pem");
  copy("verify/sm2-inter.pem", "t/2-inter.pem");
  copy("verify/sm2-leaf.pem", "t/3-leaf.pem");
  copy("verify/sm2-leaf.der", "t/4-leaf-copy.der");
  copy("verify/sm2-leaf-tampered.pem", "t/5-tampered.pem");
  copy("verify/sm2-leaf-key.pem", "t/6-key.pem");
  copy("verify/p384-leaf.pem", "t/7-orphan.pem");
  copy("verify/sm2-chain.pem", "t/8-chain.pem");
  const ScanFacts facts = scanWalk(walkPaths({"t"}, true), settings_);
  ASSERT_EQ(facts.entries.size(), 8u);
  const auto& e = facts.entries;
  for (const auto& entry : e) ASSERT_EQ(entry.status, ScanStatus::opened) << entry.path;

  const ScanCertificate& root = e[0].certificates[0];
  EXPECT_TRUE(root.selfSigned);
  EXPECT_EQ(root.issuerCertificate, (ScanItemRef{0, 0}));
  EXPECT_EQ(root.signature, ScanSignature::valid);
  EXPECT_EQ(e[1].certificates[0].issuerCertificate, (ScanItemRef{0, 0}));  // the first root in walk order
  for (size_t leaf : {2u, 3u}) {
    const ScanCertificate& c = e[leaf].certificates[0];
    EXPECT_EQ(c.issuerCertificate, (ScanItemRef{1, 0})) << leaf;
    EXPECT_EQ(c.signature, ScanSignature::valid) << leaf;
    EXPECT_FALSE(c.selfSigned) << leaf;
    EXPECT_EQ(c.keys.count, 1u) << leaf;
    EXPECT_EQ(c.keys.first.front(), (ScanItemRef{5, 0})) << leaf;
  }
  EXPECT_EQ(e[4].certificates[0].signature, ScanSignature::invalid);
  EXPECT_EQ(e[4].certificates[0].issuerCertificate, (ScanItemRef{1, 0}));
  EXPECT_FALSE(e[6].certificates[0].issuerCertificate);  // its P-256 intermediate is not in the scan
  EXPECT_EQ(e[7].certificates[0].issuerCertificate, (ScanItemRef{0, 0}));
  EXPECT_EQ(e[7].certificates[1].issuerCertificate, (ScanItemRef{7, 1}));  // the chain's root: itself
  EXPECT_TRUE(e[7].certificates[1].selfSigned);

  const ScanKeyFacts& key = e[5].keys[0];
  EXPECT_EQ(key.certificates.count, 3u);  // the leaf, its copy, the tampered one (the same key)
  EXPECT_EQ(key.certificates.first, (std::vector<ScanItemRef>{{2, 0}, {3, 0}, {4, 0}}));

  const ScanTotals& totals = facts.totals;
  EXPECT_EQ(totals.certificates, 8u);
  EXPECT_EQ(totals.issuersFound, 7u);
  EXPECT_EQ(totals.issuersNotInScan, 1u);
  EXPECT_EQ(totals.selfSigned, 2u);
  EXPECT_EQ(totals.signaturesInvalid, 1u);
  EXPECT_EQ(totals.certificatesWithKey, 3u);
  EXPECT_EQ(totals.keysWithCertificate, 1u);
}

// What the budget covers is the first files in walk order that fit, the
// same on every run whatever order the workers read them in.
TEST_F(Scanning, TheBudgetCoversTheSameFilesOnEveryRun) {
  const char* sealed[] = {"pkcs8/pbes2-aes256-cbc-sha256.der", "pkcs8/pbes2-sm4-cbc.der", "pkcs8/pbes2-aes128-cbc-sha1.der",
                          "pkcs12/chain.p12"};
  for (int i = 0; i < 24; ++i) {
    copy(sealed[i % 4], fs::path("t") / (std::to_string(100 + i) + ".bin"));
  }
  passwords_ = {"tavrik-test"};
  settings_.budget = kDefaultScanBudgetSeconds * kWorkUnitsPerSecond;
  const ScanFacts all = scanWalk(walkPaths({"t"}, true), settings_);
  std::vector<uint64_t> work;
  for (const auto& e : all.entries) {
    ASSERT_EQ(e.status, ScanStatus::opened) << e.path;
    ASSERT_GT(e.derivationWork, 0u) << e.path;
    work.push_back(e.derivationWork);
  }
  // Room for the first ten and a little more, not for the eleventh.
  uint64_t budget = 0;
  for (size_t i = 0; i < 10; ++i) budget += work[i];
  settings_.budget = budget + work[10] - 1;
  for (int run = 0; run < 5; ++run) {
    const ScanFacts facts = scanWalk(walkPaths({"t"}, true), settings_);
    uint64_t granted = 0;
    for (size_t i = 0; i < facts.entries.size(); ++i) {
      const ScanEntry& e = facts.entries[i];
      const bool covered = i < 10 || (i > 10 && granted + work[i] <= settings_.budget);
      EXPECT_EQ(e.status, covered ? ScanStatus::opened : ScanStatus::overBudget) << e.path << " run " << run;
      if (covered) granted += work[i];
      if (!covered) {
        ASSERT_TRUE(e.error);
        EXPECT_EQ(e.error->kind, ErrorKind::limitExceeded);
        EXPECT_TRUE(e.error->summary.starts_with("密钥派生预算不足，未打开")) << e.error->summary;
      }
    }
    EXPECT_EQ(facts.derivationGranted, granted);
    EXPECT_EQ(facts.totals.overBudget, facts.entries.size() - facts.totals.opened);
  }
}

// Each -p in turn; a file none opens says what was tried.
TEST_F(Scanning, EveryPasswordIsTriedInTurn) {
  copy("pkcs8/pbes2-sm4-cbc.der", "t/a.der");
  copy("../../cert/890000001.sm2", "t/b.sm2");
  passwords_ = {"wrong", "tavrik-test", TAVRIK_DEFAULT_PASSWORD};
  ScanFacts facts = scanWalk(walkPaths({"t"}, true), settings_);
  EXPECT_EQ(facts.entries[0].password, ScanPassword::given);
  EXPECT_EQ(facts.entries[0].passwordIndex, 2u);
  EXPECT_EQ(facts.entries[1].passwordIndex, 3u);
  passwords_ = {"wrong", "also wrong"};
  facts = scanWalk(walkPaths({"t"}, true), settings_);
  for (const auto& e : facts.entries) {
    EXPECT_EQ(e.status, ScanStatus::failed) << e.path;
    ASSERT_TRUE(e.error);
    EXPECT_EQ(e.error->summary, "密码错误，或文件已损坏 (已试: -p 给出的 2 个密码)：请检查 -p 给出的密码") << e.path;
  }
  passwords_.clear();  // the default password: the container's, not the key's
  facts = scanWalk(walkPaths({"t"}, true), settings_);
  EXPECT_EQ(facts.entries[0].status, ScanStatus::failed);
  EXPECT_EQ(facts.entries[0].error->summary,
            "密码错误，或文件已损坏 (已试: 默认密码)：scan 不询问密码，请用 -p 给出 (可多次给出)");
  EXPECT_EQ(facts.entries[1].password, ScanPassword::defaultPassword);
}

}  // namespace
