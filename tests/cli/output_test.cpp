// What the tool writes when its output cannot be written, and how it echoes
// file names that hold control characters.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "runner.h"

namespace {

namespace fs = std::filesystem;

const std::string kWriteFailed = "错误: 写入标准输出失败: ";

// A run whose output is lost has failed: status 1 whatever the command found,
// and one line on standard error, the only place left to say so.
TEST(FailedOutput, EndsWithStatusOneAndOneLineOnStandardError) {
  const struct {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"a key export that succeeds", {"sm2-privkey", "-f", "cert/890000001.sm2"}},
      {"the usage text", {"help"}},
      {"a failure message", {"key-privkey", "-f", "missing.key"}},
  };
  for (const auto& c : cases) {
    RunOptions toFull;
    toFull.stdoutFile = "/dev/full";
    RunResult r = runTool(c.args, toFull);
    EXPECT_EQ(r.status, 1) << c.name;
    if (testingWindowsBuild()) {
      // The reason is the system's own words, in its language.
      EXPECT_EQ(r.err.rfind(kWriteFailed, 0), 0u) << c.name << ": " << r.err;
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.name << ": " << r.err;
    } else {
      EXPECT_EQ(r.err, kWriteFailed + "No space left on device\n") << c.name;
    }
  }
}

TEST(FailedOutput, ClosedStandardOutput) {
  SKIP_FOR_WINDOWS_BUILD("Wine gives a program started with its output closed a console of its own");
  RunOptions closed;
  closed.closeStdout = true;
  RunResult r = runTool({"sm2-pubkey", "-f", "cert/890000001.sm2"}, closed);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, kWriteFailed + "Bad file descriptor\n");
}

// Line breaks and terminal sequences in a file name are shown escaped, as
// %q writes them; the rest of the name, Chinese included, as it is.
TEST(EchoedPaths, ControlCharactersAreEscaped) {
  const std::string name = "no\nsuch\r\x1b[31m\x7f\xc2\x85\x01文件";
  const std::string shown = "no\\nsuch\\r\\x1b[31m\\x7f\\u0085\\x01文件";
  if (testingWindowsBuild()) {
    // Windows refuses control characters in file names, so only the message
    // shape is checked: one line, the escapes in it.
    RunResult r = runTool({"sm2-pubkey", "-f", name});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("open " + shown + ": "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;
    return;
  }
  checkCase({"missing file", {"sm2-pubkey", "-f", name}, 1,
             "错误: 读取文件失败: open " + shown + ": No such file or directory\n"});
  checkCase({"octets that are not UTF-8", {"cert-pubkey", "-f", "bad\xff\xc3name"}, 1,
             "错误: 解析证书失败: 读取文件失败: open bad\\xff\\xc3name: No such file or directory\n"});

  std::string pattern = (fs::temp_directory_path() / "tavrik-paths-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  const fs::path key = dir / ("key\n" "\x1b]0;title\x07.key");
  fs::copy_file(std::string(TAVRIK_SOURCE_DIR) + "/cert/890000002.key", key);
  RunResult r = runTool({"key-privkey", "-f", key.string()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "文件: " + pattern + "/key\\n\\x1b]0;title\\a.key\n");
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
