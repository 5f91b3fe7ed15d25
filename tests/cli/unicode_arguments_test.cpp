// Chinese in file names and passwords reaches the tool intact (on Windows it
// comes through the UTF-16 command line), and output is UTF-8 with bare line
// feeds and no byte-order mark.
#include <stdlib.h>

#include <algorithm>
#include <filesystem>

#include "runner.h"

namespace {

namespace fs = std::filesystem;

std::string expectedFile(const std::string& name) {
  return readTextFile(std::string(TAVRIK_SOURCE_DIR) + "/tests/cli/expected/" + name);
}

std::string afterFirstLine(const std::string& s) { return s.substr(s.find('\n') + 1); }

// Fixtures copied under Chinese names into a scratch directory whose own name
// is Chinese too; removed afterwards.
class ChineseNames : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tavrik-目录-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string copy(const std::string& from, const std::string& name) {
    fs::path to = dir_ / name;
    fs::copy_file(from, to);
    return to.string();
  }
  fs::path dir_;
};

TEST_F(ChineseNames, FilesOpenAndTheirNamesPrintUnchanged) {
  const std::string cert = copy(fixture("certs/sm2.der"), "证书.cer");
  const std::string container = copy(std::string(TAVRIK_SOURCE_DIR) + "/cert/890000001.sm2", "密钥容器.sm2");
  const std::string key = copy(std::string(TAVRIK_SOURCE_DIR) + "/cert/890000002.key", "私钥.key");
  const std::string missing = (dir_ / "不存在.sm2").string();
  std::vector<CliCase> cases = {
      {"certificate", {"cert-pubkey", "-f", cert}, 0, "文件: " + cert + "\n" + afterFirstLine(expectedFile("cert_sm2.out"))},
      {"container", {"sm2-info", "-f", container}, 0, "@sm2_info_sample.out"},
      {"key file", {"key-privkey", "-f", key}, 0,
       "文件: " + key + "\n" + afterFirstLine(expectedFile("key_privkey_sample.out"))},
      {"missing file", {"sm2-pubkey", "-f", missing}, 1,
       "错误: 读取文件失败: open " + missing + ": No such file or directory\n"},
  };
  for (const CliCase& c : cases) checkCase(c);
}

// The fixture's password is "口令-пароль" as UTF-8 octets; it opens to the key
// of the plain file.
TEST(ChinesePassword, OpensTheKeyFile) {
  RunResult plain = runTool({"key-privkey", "-f", fixture("pkcs8/plain.der"), "-p", ""});
  ASSERT_EQ(plain.status, 0) << plain.out;
  const std::string file = fixture("pkcs8/pbes2-aes128-cbc-utf8-password.der");
  checkCase({"password", {"key-privkey", "-f", file, "-p", "口令-пароль"}, 0, "文件: " + file + "\n" + afterFirstLine(plain.out)});
  RunResult near = runTool({"key-privkey", "-f", file, "-p", "口令-парол"});
  EXPECT_EQ(near.status, 1);
  EXPECT_EQ(near.out.rfind("错误: 解析私钥文件失败: ", 0), 0u) << near.out;
}

// Standard output is a pipe here: the UTF-8 octets as they are.
TEST(OutputBytes, Utf8WithBareLineFeedsAndNoByteOrderMark) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"help"},
                                               std::vector<std::string>{"sm2-info", "-f", "cert/890000001.sm2"}}) {
    RunResult r = runTool(args);
    ASSERT_EQ(r.status, 0) << args[0];
    EXPECT_EQ(r.out.rfind("\xef\xbb\xbf", 0), std::string::npos) << args[0];
    EXPECT_EQ(r.out.find('\r'), std::string::npos) << args[0];
    EXPECT_GT(std::count(r.out.begin(), r.out.end(), '\n'), 10) << args[0];
    EXPECT_NE(r.out.find("证书"), std::string::npos) << args[0];
  }
}

}  // namespace
