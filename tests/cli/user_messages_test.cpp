// What the newer commands say when a user's file or password is not what
// they expect: first, in Chinese, what happened and what to do, then the
// reader's words in brackets; the same words for the same fault whichever
// command meets it. A sealed file is opened with -p in every file option that
// takes one, or with that option's own password (--cert-pass, --issuer-pass).
#include "runner.h"

namespace {

const std::string kNoTerminal = "：标准输入不是终端，无法询问密码，请用 -p 指定";
const std::string kPfxWrong = "解析PFX文件失败: pkcs12: mac verification failed: wrong password";
const std::string kSample = "cert/890000001.";
const std::string kSubject = "CN=890000001,OU=Dev,O=Tavrik Sample,L=Haidian,ST=Beijing,C=CN";
const std::string kPoint =
    "04E7D5E8E81F50DBF16DE42E3714833152F269A0851720E0AD7C2788D8BB52BD07"
    "057C8DA7857BBC0B8463C9A80096040A804BF5C25C93776F33120D6288C6523C";

const std::string kSignPoint =
    "04481CBA0E6B8D52EA6879392E7F8A56BC50EE7D0C5A13CBD5856D04E4D74CA5963C40B702C5120D83A4A752B322EED60B98FCACCAB1894E5F"
    "75D4013E53FCD1AF";

std::string missing(const std::string& path, const std::string& before = "") {
  return "错误: 找不到文件 " + path + "：请检查路径和文件名 [" + before + "读取文件失败: open " + path +
         ": No such file or directory]\n";
}

std::vector<CliCase> cases() {
  return {
      // A file that is not there, or a folder.
      {"show, a missing file", {"show", "-f", "no-such.sm2"}, 1, missing("no-such.sm2")},
      {"key-match, a missing key file", {"key-match", "-f", "no-such.key", "--cert", kSample + "cer"}, 1,
       missing("no-such.key")},
      {"key-match, a missing certificate", {"key-match", "-f", kSample + "sm2", "--cert", "no-such.cer"}, 1,
       missing("no-such.cer", "解析证书失败: ")},
      {"cert-verify, a missing issuer file", {"cert-verify", "-f", kSample + "cer", "--issuer", "no-such.pem"}, 1,
       missing("no-such.pem", "解析颁发者文件失败: ")},
      {"pfx-info, a missing file", {"pfx-info", "-f", "no-such.p12"}, 1, missing("no-such.p12", "解析PFX文件失败: ")},
      {"export, a missing file", {"export", "-f", "no-such.pem", "--to", "pkcs8"}, 1, "", missing("no-such.pem")},
      {"show, a folder", {"show", "-f", "tests/fixtures"}, 1,
       "错误: tests/fixtures 是文件夹，不是文件：请给出其中某个文件的路径 [读取文件失败: read tests/fixtures: Is a directory]\n"},
      // A wrong password, with what was tried.
      {"show, a container's default password wrong", {"show", "-f", "tests/fixtures/sm2/empty-password.sm2"}, 1,
       "识别为: CFCA SM2 容器 (.sm2)\n错误: 密码错误，或文件已损坏 (已试: 默认密码)" + kNoTerminal +
           " [解析SM2文件失败: padding: invalid padding byte/length]\n"},
      {"export, a wrong -p", {"export", "-f", kSample + "sm2", "-p", "wrong", "--to", "pkcs8"}, 1, "",
       "错误: 密码错误，或文件已损坏 (已试: 给出的密码)：请检查 -p 给出的密码 [解析SM2文件失败: padding: invalid padding "
       "byte/length]\n"},
      {"pfx-info, no password and an empty one", {"pfx-info", "-f", kSample + "p12"}, 1,
       "错误: 密码错误，或文件已损坏 (已试: 无密码、空密码)" + kNoTerminal + " [" + kPfxWrong + "]\n"},
      {"pfx-info, -p \"\" is both forms of the empty password", {"pfx-info", "-f", kSample + "p12", "-p", ""}, 1,
       "错误: 密码错误，或文件已损坏 (已试: 空密码、无密码)：请检查 -p 给出的密码 [" + kPfxWrong + "]\n"},
      {"cert-verify, a PFX issuer file without -p", {"cert-verify", "-f", kSample + "cer", "--issuer", kSample + "p12"}, 1,
       "错误: 密码错误，或文件已损坏 (已试: 无密码、空密码)" + kNoTerminal + " [解析颁发者文件失败: " + kPfxWrong + "]\n"},
      {"key-match, a wrong --cert-pass",
       {"key-match", "-f", kSample + "sm2", "--cert", kSample + "p12", "--cert-pass", "wrong"}, 1,
       "错误: 密码错误，或文件已损坏 (已试: 给出的密码)：请检查 --cert-pass 给出的密码 [解析证书失败: " + kPfxWrong + "]\n"},
      // A file of another kind: what it is, and which command opens it.
      {"pfx-info on a certificate", {"pfx-info", "-f", kSample + "cer"}, 1,
       "错误: 这是 X.509 证书，不是 PKCS#12 文件：请用 cert-info 查看 [解析PFX文件失败: 不是 PKCS#12 文件]\n"},
      {"pfx-info on a container", {"pfx-info", "-f", kSample + "sm2"}, 1,
       "错误: 这是 CFCA SM2 容器 (.sm2)，不是 PKCS#12 文件：请用 sm2-info 查看 [解析PFX文件失败: 不是 PKCS#12 文件]\n"},
      {"cert-info on a key", {"cert-info", "-f", "tests/fixtures/keys/sm2-plain.pem"}, 1,
       "错误: 这是 PKCS#8 私钥 (未加密)，不是证书：请用 show 查看 [解析证书失败: x509: malformed tbs certificate]\n"},
      // -p (and the file's own option) in every file option that takes a PFX.
      {"cert-verify, -f and --issuer a PFX", {"cert-verify", "-f", kSample + "p12", "--issuer", kSample + "p12", "-p", "739058"},
       0, "@user_verify_pfx.out"},
      {"cert-verify, --issuer-pass for the issuer file",
       {"cert-verify", "-f", kSample + "cer", "--issuer", kSample + "p12", "--issuer-pass", "739058"}, 0,
       "@user_verify_issuer_pass.out"},
      {"key-match, --cert a PFX with -p", {"key-match", "-f", kSample + "p12", "--cert", kSample + "p12", "-p", "739058"}, 0,
       "私钥文件: cert/890000001.p12\n私钥对应公钥(04||X||Y) (HEX): " + kPoint + "\n证书文件: cert/890000001.p12\n证书主题: " +
           kSubject + "\n证书公钥(04||X||Y) (HEX): " + kPoint + "\n结果: 匹配，私钥属于此证书\n"},
      {"key-match, --cert-pass beside -p",
       {"key-match", "-f", kSample + "sm2", "--cert", kSample + "p12", "--cert-pass", "739058", "-p", "739058"}, 0,
       "私钥文件: cert/890000001.sm2\n私钥对应公钥(04||X||Y) (HEX): " + kPoint + "\n证书文件: cert/890000001.p12\n证书主题: " +
           kSubject + "\n证书公钥(04||X||Y) (HEX): " + kPoint + "\n结果: 匹配，私钥属于此证书\n"},
      // A key that belongs to an expired certificate: the match, and the note.
      {"key-match, an expired certificate",
       {"key-match", "-f", "tests/fixtures/outcomes/dual.p12", "--cert", "tests/fixtures/outcomes/expired-sign.pem"}, 0,
       "私钥文件: tests/fixtures/outcomes/dual.p12\n文件中有 2 个私钥，比较的是第 2 个 (与证书匹配的那个)\n"
       "私钥对应公钥(04||X||Y) (HEX): " + kSignPoint + "\n证书文件: tests/fixtures/outcomes/expired-sign.pem\n证书主题: CN=expired sign\n"
       "证书公钥(04||X||Y) (HEX): " + kSignPoint + "\n结果: 匹配，私钥属于此证书\n"
       "注意: 证书已过期 N 天 (有效期 2020-01-01 00:00:00 UTC ~ 2021-01-01 00:00:00 UTC)，对方不会接受它\n"},
  };
}

class UserMessages : public testing::TestWithParam<CliCase> {};

TEST_P(UserMessages, PrintsExactly) { checkCase(GetParam()); }

// Input past the read limit: what the limit is.
TEST(UserMessagesOnLinux, AFileOverTheLimit) {
  SKIP_FOR_WINDOWS_BUILD("reads /dev/zero");
  checkCase({"show, /dev/zero", {"show", "-f", "/dev/zero"}, 1,
             "错误: /dev/zero 超过 64 MiB：tavrik 不读这么大的文件 [读取文件失败: read /dev/zero: input exceeds the 64 MiB "
             "limit]\n"});
}

INSTANTIATE_TEST_SUITE_P(Cases, UserMessages, testing::ValuesIn(cases()), cliCaseName);

}  // namespace
