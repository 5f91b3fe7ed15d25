// scan over a small tree made from the fixtures at test time (a Chinese
// folder name among its folders), with the time of the check fixed by --at so
// that the days left and the marks stay the same: the table, the marks, the
// relations, the summary, JSON Lines, the exit status of --expiring, and the
// refusals of its arguments. Standard error stays empty (no terminal).
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "runner.h"

namespace {

namespace fs = std::filesystem;

// The tree, made once for this test process in a folder of its own:
//   tree/ca/root.pem  inter.pem                     an SM2 CA and its intermediate
//   tree/客户/leaf.pem  leaf-key.pem                 a leaf it issued, and the leaf's key
//   tree/客户/890000001.sm2  890000001.p12          the sample container and PFX (password 739058)
//   tree/客户/890000002.key                          a sealed key without a certificate
//   tree/old/expired.pem                            a certificate that expired in 2021
//   tree/old/notes.txt                              no key, no certificate
//   tree/-odd.pem                                   a name that starts with "-"
//   chain/ca-chain.cer  user.cer                     the sample chain, whose CA signs with the
//                                                    SM2 identifier sub-ca@tavrik.test
struct Scratch {
  fs::path path;
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

const fs::path& workFolder() {
  static const Scratch folder{[] {
    const fs::path f = fs::temp_directory_path() / ("tavrik-cli-scan-" + std::to_string(::getpid()));
    fs::remove_all(f);
    const std::string fixtures = TAVRIK_FIXTURES;
    const std::string samples = std::string(TAVRIK_SOURCE_DIR) + "/cert/";
    const std::pair<std::string, std::string> files[] = {
        {fixtures + "/verify/sm2-root.pem", "tree/ca/root.pem"},
        {fixtures + "/verify/sm2-inter.pem", "tree/ca/inter.pem"},
        {fixtures + "/verify/sm2-leaf.pem", "tree/客户/leaf.pem"},
        {fixtures + "/verify/sm2-leaf-key.pem", "tree/客户/leaf-key.pem"},
        {samples + "890000001.sm2", "tree/客户/890000001.sm2"},
        {samples + "890000001.p12", "tree/客户/890000001.p12"},
        {samples + "890000002.key", "tree/客户/890000002.key"},
        {fixtures + "/outcomes/expired-sign.pem", "tree/old/expired.pem"},
        {fixtures + "/verify/sm2-root.pem", "tree/-odd.pem"},
        {samples + "ca-chain.cer", "chain/ca-chain.cer"},
        {samples + "user.cer", "chain/user.cer"},
    };
    for (const auto& [from, to] : files) {
      fs::create_directories((f / to).parent_path());
      fs::copy_file(from, f / to);
    }
    std::ofstream(f / "tree/old/notes.txt") << "key rotation: next March\n";
    return f;
  }()};
  return folder.path;
}

std::vector<CliCase> cases() {
  const std::string at = "2046-11-20";
  return {
      {"a tree, every folder", {"scan", "tree", "--recursive", "--at", at}, 0, "@scan_tree.out"},
      {"a tree with the passwords to try", {"scan", "tree", "--recursive", "--at", at, "-p", "wrong", "-p", "739058"}, 0,
       "@scan_tree_passwords.out"},
      {"files of no known kind listed with --all", {"scan", "tree/old", "--all", "--at", at}, 0, "@scan_old_all.out"},
      {"without --recursive, the folders below are counted", {"scan", "tree", "--at", at}, 0, "@scan_top.out"},
      {"JSON Lines", {"scan", "tree/ca", "--at", at, "-o", "json"}, 0, "@scan_ca.jsonl"},
      {"--expiring: a certificate within the days", {"scan", "tree/ca", "--at", at, "--expiring", "30"}, 1, "@scan_ca.out"},
      {"--expiring: none within the days", {"scan", "tree/ca", "--at", at, "--expiring", "20"}, 0, "@scan_ca_20.out"},
      {"--expiring: one that has expired", {"scan", "tree/old", "--at", at, "--expiring", "0"}, 1, "@scan_old.out"},
      {"a path that is not there", {"scan", "tree/ca", "no-such", "--at", at}, 1, "@scan_missing.out"},
      {"a budget of no key derivation", {"scan", "tree/客户", "--at", at, "--kdf-budget", "0", "-p", "739058"}, 0,
       "@scan_no_budget.out"},
      {"a path after --", {"scan", "--at", at, "--", "tree/-odd.pem"}, 0, "@scan_odd.out"},
      {"an SM2 signature under another identifier: invalid, with a note", {"scan", "chain", "--at", "2030-01-01"}, 0,
       "@scan_chain.out"},
      {"the same with its --sm2-id", {"scan", "chain", "--at", "2030-01-01", "--sm2-id", "sub-ca@tavrik.test", "-o", "json"}, 0,
       "@scan_chain_sm2_id.jsonl"},
  };
}

class ScanTree : public testing::TestWithParam<CliCase> {};

TEST_P(ScanTree, PrintsExactly) {
  SKIP_FOR_WINDOWS_BUILD("paths are joined with \\ there");
  RunOptions options;
  options.cwd = workFolder().string();
  checkCase(GetParam(), options);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScanTree, testing::ValuesIn(cases()), cliCaseName);

std::string scanHelp() {
  return readTextFile(std::string(TAVRIK_SOURCE_DIR) + "/tests/cli/expected/scan_help.out");
}

// What scan refuses before it walks: the help after a line that says why.
std::vector<CliCase> refusals() {
  return {
      {"no path", {"scan", "--recursive"}, 1, "@scan_help.out"},
      {"an option scan does not take", {"scan", "cert", "-f", "x"}, 1, "未知参数: -f\n\n" + scanHelp()},
      {"-h", {"scan", "cert", "-h"}, 0, "@scan_help.out"},
      {"--expiring of no number", {"scan", "cert", "--expiring", "soon"}, 1,
       "错误: 无效的 --expiring: \"soon\" (应为 0 到 36500 的天数)\n"},
      {"--expiring past a hundred years", {"scan", "cert", "--expiring", "36501"}, 1,
       "错误: 无效的 --expiring: \"36501\" (应为 0 到 36500 的天数)\n"},
      {"--kdf-budget past a year", {"scan", "cert", "--kdf-budget", "31536001"}, 1,
       "错误: 无效的 --kdf-budget: \"31536001\" (应为 0 到 31536000 的秒数)\n"},
      {"--at without its offset", {"scan", "cert", "--at", "2030-01-01T00:00:00"}, 1,
       "错误: --at 的时间 \"2030-01-01T00:00:00\" 无效: 缺少时区: 时刻后应写 Z (UTC) 或 +hh:mm、-hh:mm\n"},
      {"a refusal as one JSON line", {"scan", "cert", "--expiring", "x", "-o", "json"}, 1,
       "{\"command\":\"scan\",\"error\":{\"code\":\"invalid-argument\",\"message\":\"无效的 --expiring: \\\"x\\\" (应为 0 到 "
       "36500 的天数)\"}}\n"},
  };
}

class ScanRefusals : public testing::TestWithParam<CliCase> {};

TEST_P(ScanRefusals, PrintsExactly) { checkCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, ScanRefusals, testing::ValuesIn(refusals()), cliCaseName);

}  // namespace
