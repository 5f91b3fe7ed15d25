// The command line: usage text, help words, unknown commands, option parsing.
#include <sstream>

#include "runner.h"

namespace {

// Checks how the tool reads its arguments and what it prints when they are missing, unknown or
// unusual. The table compares whole outputs, with usageText() supplying the help text wherever a
// row expects it. Two further tests call runTool directly: one takes the example commands out of
// that same usage text and runs them, the other passes very long words.
class CommandLine : public testing::TestWithParam<CliCase> {};

const std::string kNoFile = "错误: 请指定 .sm2 文件路径 (-f)\n";
const std::string kNoKey = "错误: 请指定私钥十六进制字符串 (-k)\n";
// Followed by the hex decoder's own message, which names the first character it rejects.
const std::string kBadHexPrefix = "错误: 无效的十六进制私钥: ";

// Arguments are read from left to right. In "-h -k" the help option ends the reading, so the
// missing value goes unnoticed; in "-k -h" the word "-h" is taken as the key and fails on its "-".
// Of repeated options only the last value is decoded: "-k zz --key 0x01" complains of "x", not
// "z".
std::vector<CliCase> cases() {
  const std::string usage = usageText();
  return {
      {"no command word", {}, 1, usage},
      {"help word", {"help"}, 0, usage},
      {"short help", {"-h"}, 0, usage},
      {"long help", {"--help"}, 0, usage},
      {"unknown command", {"bogus"}, 1, "未知命令: bogus\n\n" + usage},
      {"unknown command then help option", {"bogus", "-h"}, 0, usage},
      {"help option after a command", {"derive-pubkey", "-k", "01", "--help"}, 0, usage},
      {"help stops the walk before a later value", {"derive-pubkey", "-h", "-k"}, 0, usage},
      {"help as an option value is a value", {"derive-pubkey", "-k", "-h"}, 1, kBadHexPrefix + "hex: invalid byte: U+002D '-'\n"},
      {"command words are case-sensitive", {"SM2-INFO"}, 1, "未知命令: SM2-INFO\n\n" + usage},
      {"empty command word", {""}, 1, "未知命令: \n\n" + usage},
      {"file option without value", {"sm2-info", "-f"}, 1, kNoFile},
      {"trailing help word is passed over", {"sm2-info", "help"}, 1, kNoFile},
      {"joined long form is passed over", {"cert-pubkey", "--file=a.cer"}, 1, "错误: 请指定证书文件路径 (-f)\n"},
      {"key takes the next argument whatever it is", {"derive-pubkey", "-k", "-o", "pem"}, 1, kBadHexPrefix + "hex: invalid byte: U+002D '-'\n"},
      {"last value wins", {"derive-pubkey", "-k", "zz", "--key", "0x01"}, 1, kBadHexPrefix + "hex: invalid byte: U+0078 'x'\n"},
      {"empty key value", {"derive-pubkey", "-k", ""}, 1, kNoKey},
      {"key option last keeps the default", {"derive-pubkey", "-k"}, 1, kNoKey},
      {"unknown options and positional words are passed over", {"derive-pubkey", "--verbose", "x", "-x"}, 1, kNoKey},
      {"missing file for sm2-pubkey", {"sm2-pubkey"}, 1, kNoFile},
      {"missing file for sm2-privkey", {"sm2-privkey", "-p", "1"}, 1, kNoFile},
      {"missing file for key-privkey", {"key-privkey"}, 1, "错误: 请指定 .key 文件路径 (-f)\n"},
      {"non-UTF-8 command word", {"\xff\xfe"}, 1, "未知命令: \xff\xfe\n\n" + usage},
  };
}

TEST_P(CommandLine, PrintsExactly) {
  // Matched by the row's name, so renaming that row in cases() means changing this text as well.
  if (GetParam().name == "non-UTF-8 command word") {
    SKIP_FOR_WINDOWS_BUILD("a Windows command line is UTF-16 text and cannot carry octets that are not UTF-8");
  }
  checkCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLine, testing::ValuesIn(cases()), cliCaseName);

// The usage text's examples run as printed from the repository root; the last
// one shows a scalar cut short with "...", which is not hex.
TEST(UsageExamples, RunAsPrinted) {
  std::string usage = usageText();
  size_t at = usage.find("示例:\n");
  ASSERT_NE(at, std::string::npos);
  std::istringstream lines(usage.substr(at));
  std::string line;
  // Drops the heading, leaving one example per line.
  std::getline(lines, line);
  int seen = 0;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::vector<std::string> args;
    std::string w;
    // Extraction skips the indentation. A blank line would leave w empty and fail the next check,
    // so the examples must run to the end of the usage text.
    words >> w;
    ASSERT_EQ(w, "tavrik");
    while (words >> w) args.push_back(w);
    RunResult r = runTool(args);
    EXPECT_EQ(r.err, "") << line;
    if (args[0] == "derive-pubkey") {
      EXPECT_EQ(r.status, 1) << line;
      EXPECT_EQ(r.out, "错误: 无效的十六进制私钥: hex: invalid byte: U+002E '.'\n");
    } else {
      EXPECT_EQ(r.status, 0) << line << "\n" << r.out;
    }
    ++seen;
  }
  // Catches an example added or lost, and a loop that never ran.
  EXPECT_EQ(seen, 7);
}

TEST(CommandLineLimits, VeryLongArgumentsDoNotCrash) {
  // One argument may hold up to 128 KiB on Linux; a whole Windows command
  // line, at most 32,767 UTF-16 units.
  std::string longWord(testingWindowsBuild() ? 32000 : 100000, 'a');
  // Every "a" is a hex digit, so an error naming the closing "g" shows that the whole argument
  // arrived and was read.
  RunResult r = runTool({"derive-pubkey", "-k", longWord + "g"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "错误: 无效的十六进制私钥: hex: invalid byte: U+0067 'g'\n");
  EXPECT_EQ(r.err, "");

  r = runTool({longWord});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "未知命令: " + longWord + "\n\n" + usageText());
}

}  // namespace

namespace {

// `tavrik commands` lists every command, the newer ones too, with a line
// each; every word it lists answers -h with a text of its own (the six of the
// first release with the usage text). `help` stays the usage text.
TEST(CommandList, EveryCommandWithItsLine) {
  RunResult list = runTool({"commands"});
  EXPECT_EQ(list.status, 0);
  EXPECT_TRUE(list.out.starts_with("tavrik 的全部命令 (tavrik <命令> -h 显示一个命令的用法；详见 man tavrik 或 README):\n\n"));
  EXPECT_NE(list.out.find("\n  export        把密钥或证书转换为"), std::string::npos) << list.out;
  EXPECT_EQ(runTool({"commands", "-h"}).out, list.out);
  std::istringstream lines(list.out);
  std::string line;
  std::getline(lines, line);
  size_t words = 0;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    const std::string word = line.substr(2, line.find(' ', 2) - 2);
    ++words;
    if (word == "commands" || word == "help") continue;
    RunResult help = runTool({word, "-h"});
    EXPECT_EQ(help.status, 0) << word;
    EXPECT_TRUE(help.out == usageText() || help.out.starts_with("用法: tavrik " + word + " ")) << word;
  }
  EXPECT_EQ(words, 23u);  // keygen, csr, the six SM2 commands (sm2-sign ... sm2-digest) and scan among them
  EXPECT_EQ(runTool({"help"}).out, usageText());
}

}  // namespace
