// keygen, csr and export --to sm2, and what show, cert-info and cert-verify
// make of requests and bundles (tests/fixtures/requests). What OpenSSL makes
// of tavrik's requests, keys and containers is in tests/openssl/.
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "runner.h"

namespace {

const std::string kR = "tests/fixtures/requests/";
const std::string kV = "tests/fixtures/verify/";
const std::string kWeakNote =
    "注意: .sm2 容器的密码保护没有盐，也没有迭代次数 (密钥即 SM3(密码))，远弱于 pkcs8-encrypted 和 pfx: "
    "请用长而随机的密码，并像保管私钥一样保管这个文件\n";

class RequestCommands : public testing::TestWithParam<CliCase> {};

std::vector<CliCase> cases() {
  return {
      // keygen's refusals
      {"keygen of a public form", {"keygen", "--to", "pubkey"}, 1, "",
       "错误: 未知的 --to: pubkey (keygen 可选 pkcs8, pkcs8-der, pkcs8-encrypted, sec1, pfx)\n"},
      {"keygen of a container, which needs a certificate", {"keygen", "--to", "sm2", "--out-pass", "x"}, 1, "",
       "错误: --to sm2 要放私钥和它的证书，新生成的密钥还没有证书: 请先用 csr 生成证书请求，向 CA 申请证书，再用 export --to sm2 "
       "--cert 证书文件 打包\n"},
      {"keygen on a curve it does not make", {"keygen", "--curve", "p521", "--to", "pkcs8"}, 1, "",
       "错误: 未知的 --curve: p521 (可选 sm2, p256, p384)\n"},
      {"keygen sealed without --out-pass", {"keygen", "--to", "pkcs8-encrypted"}, 1, "",
       "错误: 请用 --out-pass 指定输出文件的密码\n"},
      {"keygen with an iteration count past the limit", {"keygen", "--to", "pfx", "--out-pass", "x", "--iter", "0"}, 1, "",
       "错误: 无效的 --iter: iteration count must be between 1 and 10000000\n"},
      // csr's refusals: one line on standard error, naming the place
      {"csr of an unknown attribute", {"csr", "-f", "cert/890000001.sm2", "--subject", "CN=张三,E=a@b.cn"}, 1, "",
       "错误: 无效的 --subject: 第 7 个字符: 未知的属性 \"E\" (可用 CN、O、OU、C、ST、L、STREET、POSTALCODE、SERIALNUMBER 或点分的 OID)\n"},
      {"csr of an empty value", {"csr", "-f", "cert/890000001.sm2", "--subject", "CN=张三,O=,C=CN"}, 1, "",
       "错误: 无效的 --subject: 第 9 个字符: O 的值为空\n"},
      {"csr of a subject without \"=\"", {"csr", "-f", "cert/890000001.sm2", "--subject", "张三"}, 1, "",
       "错误: 无效的 --subject: 第 1 个字符: \"张三\" 后缺少 \"=\" (每个属性写作 类型=值)\n"},
      {"csr of a name that is no IP address", {"csr", "-f", "cert/890000001.sm2", "--subject", "CN=a", "--san", "IP:10.0.0"}, 1,
       "", "错误: 无效的 --san: 第 4 个字符: 不是 IP 地址: \"10.0.0\"\n"},
      {"csr with an SM2 identifier for a P-256 key",
       {"csr", "-f", kR + "p256-key.pem", "--subject", "CN=a", "--sm2-id", "alice"}, 1, "",
       "错误: --sm2-id 只用于 SM2 密钥: 此密钥在 P-256 曲线上，用 ECDSA 签名\n"},
      {"csr of a certificate", {"csr", "-f", "cert/890000001.cer", "--subject", "CN=a"}, 1, "",
       "错误: 文件中没有私钥: X.509 证书\n"},
      {"csr of a container with a wrong password", {"csr", "-f", "cert/890000001.sm2", "-p", "wrong", "--subject", "CN=a"}, 1,
       "", "错误: 密码错误，或文件已损坏 (已试: 给出的密码)：请检查 -p 给出的密码 [解析SM2文件失败: padding: invalid padding byte/length]\n"},
      // show: requests made by openssl req
      {"show of an SM2 request", {"show", "-f", kR + "sm2-default.csr"}, 0, "@show_request_sm2.out"},
      {"show of a P-256 request", {"show", "-f", kR + "p256.csr", "-o", "raw"}, 0, "@show_request_p256.out"},
      {"show of an RSA request with a challenge password", {"show", "-f", kR + "rsa.csr"}, 0, "@show_request_rsa.out"},
      {"show of a request under another identifier, given", {"show", "-f", kR + "sm2-alice-id.csr", "--sm2-id", "alice@example.cn"},
       0, "@show_request_alice.out"},
      {"show of a request under the empty identifier, not given", {"show", "-f", kR + "sm2-empty-id.csr"}, 0,
       "@show_request_empty_id.out"},
      // show, cert-info, cert-verify: bundles
      {"show of a bundle", {"show", "-f", kR + "chain.p7b"}, 0, "@show_bundle.out"},
      {"cert-info of a GM/T 0010 bundle", {"cert-info", "-f", kR + "gmt0010.p7b"}, 0, "@cert_info_bundle_gmt0010.out"},
      {"cert-info of a bundle without certificates", {"cert-info", "-f", kR + "empty.p7b"}, 1,
       "文件: tests/fixtures/requests/empty.p7b\n证书包: PKCS#7 SignedData (1.2.840.113549.1.7.2)\n错误: 证书包中没有证书\n"},
      {"show of a bundle without certificates", {"show", "-f", kR + "empty.p7b"}, 0,
       "识别为: PKCS#7 证书包 (.p7b)\n文件: tests/fixtures/requests/empty.p7b\n"
       "证书包: PKCS#7 SignedData (1.2.840.113549.1.7.2)\n(证书包中没有证书)\n"},
      {"cert-verify with a BER bundle of issuers", {"cert-verify", "-f", kV + "sm2-leaf.pem", "--issuer", kR + "chain-ber.p7b"},
       0, "@cert_verify_bundle.out"},
      // files of another kind, named with the command that opens them
      {"cert-info of a request", {"cert-info", "-f", kR + "sm2-default.csr"}, 1,
       "错误: 这是 PKCS#10 证书请求 (CSR)，不是证书：请用 show 查看 [解析证书失败: x509: inner and outer signature algorithm "
       "identifiers don't match]\n"},
      {"pfx-info of a bundle", {"pfx-info", "-f", kR + "chain.p7b"}, 1,
       "错误: 这是 PKCS#7 证书包 (.p7b)，不是 PKCS#12 文件：请用 cert-info 查看 [解析PFX文件失败: 不是 PKCS#12 文件]\n"},
      // export --to sm2's refusals
      {"a container of a key without its certificate", {"export", "-f", kR + "zero-lead-key.pem", "--to", "sm2", "--out-pass", "x"},
       1, "", "错误: 无法导出为 sm2: 输入中没有该私钥的证书 (.sm2 容器要放私钥和它的证书: 请用 --cert 给出证书文件)\n"},
      {"a container of a key with another's certificate",
       {"export", "-f", kR + "zero-lead-key.pem", "--cert", "cert/890000001.cer", "--to", "sm2", "--out-pass", "x"}, 1, "",
       "错误: 无法导出为 sm2: 输入中没有该私钥的证书 (.sm2 容器要放私钥和它的证书: 请用 --cert 给出证书文件)\n"},
      {"a container of a P-256 key",
       {"export", "-f", kR + "p256-key.pem", "--cert", "cert/890000001.cer", "--to", "sm2", "--out-pass", "x"}, 1, "",
       "错误: 无法导出为 sm2: .sm2 容器只能放 SM2 密钥 (此密钥在 P-256 曲线上)\n"},
      {"a container with an iteration count", {"export", "-f", "cert/890000001.sm2", "--to", "sm2", "--out-pass", "x", "--iter", "9"},
       1, "", "错误: --scheme 和 --iter 不适用于 --to sm2: .sm2 容器的密码保护没有盐和迭代次数，无法调整\n"},
      {"a container without --out-pass", {"export", "-f", "cert/890000001.sm2", "--to", "sm2"}, 1, "",
       "错误: 请用 --out-pass 指定输出文件的密码\n"},
      {"--cert of a file without certificates",
       {"export", "-f", kR + "zero-lead-key.pem", "--cert", kR + "p256-key.pem", "--to", "sm2", "--out-pass", "x"}, 1, "",
       "错误: --cert 的文件中没有证书: PKCS#8 私钥 (未加密)\n"},
  };
}

TEST_P(RequestCommands, PrintsExactly) { checkCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, RequestCommands, testing::ValuesIn(cases()), cliCaseName);

// Their help goes where their errors go: standard error (their output is data).
TEST(RequestCommandsHelp, EachHasItsOwn) {
  for (const std::string command : {"keygen", "csr"}) {
    RunResult help = runTool({command, "-h"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("用法: tavrik " + command + " ")) << help.out;
    checkCase({command + " without input", {command}, 1, "", help.out});
  }
  checkCase({"csr without --subject", {"csr", "-f", "cert/890000001.sm2"}, 1, "", runTool({"csr", "-h"}).out});
}

// A scratch folder for files the commands write, removed at the end.
class Scratch {
 public:
  Scratch() {
    char dir[] = "/tmp/tavrik-requests-XXXXXX";
    EXPECT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
  }
  ~Scratch() { std::filesystem::remove_all(dir_); }
  // Runs the command with standard output to the file `name` in the folder.
  RunResult write(const std::string& name, const std::vector<std::string>& args) const {
    RunOptions options;
    options.stdoutFile = path(name);
    std::ofstream(options.stdoutFile).close();  // the shell's "> name"
    return runTool(args, options);
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

// A key of each curve and form reads back as a key of that curve, and its
// scalar is in JSON only for the forms that write it in the clear.
TEST(Keygen, WritesAKeyOfEachCurveAndForm) {
  SKIP_FOR_WINDOWS_BUILD("names files of the test's own for standard output");
  Scratch scratch;
  const struct {
    std::string curve, to;
    std::string label;  // a line of show's key section
  } rows[] = {
      {"sm2", "pkcs8", "=== SM2私钥(从.key文件导出) ==="},
      {"p256", "sec1", "=== EC私钥 (P-256) ==="},
      {"p384", "pkcs8-der", "=== EC私钥 (P-384) ==="},
      {"sm2", "pkcs8-encrypted", "=== SM2私钥(从.key文件导出) ==="},
      {"p256", "pfx", "类型: EC (P-256)"},
  };
  for (const auto& row : rows) {
    const std::string name = row.curve + "." + row.to;
    RunResult r = scratch.write(name, {"keygen", "--curve", row.curve, "--to", row.to, "--out-pass", "pw", "--iter", "1000"});
    EXPECT_EQ(r.status, 0) << name << r.err;
    EXPECT_EQ(r.err, "") << name;
    RunResult shown = runTool({"show", "-f", scratch.path(name), "-p", "pw"});
    EXPECT_EQ(shown.status, 0) << name << shown.out;
    EXPECT_NE(shown.out.find(row.label), std::string::npos) << name << shown.out;
    RunResult json = runTool({"keygen", "--curve", row.curve, "--to", row.to, "--out-pass", "pw", "--iter", "1000", "-o", "json"});
    const bool clear = row.to == "pkcs8" || row.to == "sec1" || row.to == "pkcs8-der";
    EXPECT_EQ(json.out.find("\"privateKey\": null") == std::string::npos, clear) << name << json.out;
    EXPECT_EQ(json.out.find("\"d\": ") != std::string::npos, clear) << name << json.out;
  }
}

// Two runs, two keys.
TEST(Keygen, MakesAFreshKeyEachRun) {
  RunResult a = runTool({"keygen", "--to", "pkcs8"}), b = runTool({"keygen", "--to", "pkcs8"});
  EXPECT_EQ(a.status, 0);
  EXPECT_TRUE(a.out.starts_with("-----BEGIN PRIVATE KEY-----\n")) << a.out;
  EXPECT_NE(a.out, b.out);
}

// The request csr writes, read by show: the subject as typed, the key's
// point, the names asked for, a signature that verifies with the identifier
// it was made with and not with another.
TEST(Csr, WritesARequestShowReadsBack) {
  SKIP_FOR_WINDOWS_BUILD("names files of the test's own for standard output");
  Scratch scratch;
  const struct {
    std::string name;
    std::vector<std::string> args;
    std::string subject;
    std::vector<std::string> lines;  // in show's text of the request
  } rows[] = {
      {"the container's key", {"-f", "cert/890000001.sm2", "--subject", "CN=张三,OU=技术部,O=某公司,L=北京,ST=北京,C=CN",
                               "--san", "DNS:www.example.cn,IP:10.0.0.1,email:zs@example.cn"},
       "CN=张三,OU=技术部,O=某公司,L=北京,ST=北京,C=CN",
       {"公钥(04||X||Y) (HEX): 04E7D5E8E81F50DBF16DE42E3714833152F269A0851720E0AD7C2788D8BB52BD07057C8DA7857BBC0B8463C9A80096040A804BF5C25C93776F33120D6288C6523C",
        "签名: 有效 (用请求中的公钥验证，SM2 标识: \"1234567812345678\" (默认))", "    DNS: www.example.cn", "    IP: 10.0.0.1",
        "    邮件: zs@example.cn"}},
      {"a hex scalar, escapes", {"-k", "ddd93d4fe2fe5b8260345778b54b4935e73a69b95f416172edddcaa06df2c3c9", "--subject",
                                 "CN=a\\,b,O=\\ x"},
       "CN=a\\,b,O=\\ x", {"签名: 有效 (用请求中的公钥验证，SM2 标识: \"1234567812345678\" (默认))", "请求的扩展: (无)"}},
      {"a P-256 key", {"-f", kR + "p256-key.pem", "--subject", "CN=www.example.com,C=US"}, "CN=www.example.com,C=US",
       {"签名算法: ECDSA-SHA256 (1.2.840.10045.4.3.2)", "签名: 有效 (用请求中的公钥验证)"}},
  };
  for (const auto& row : rows) {
    std::vector<std::string> args = {"csr"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    RunResult made = scratch.write("r.csr", args);
    EXPECT_EQ(made.status, 0) << row.name << made.err;
    EXPECT_TRUE(readTextFile(scratch.path("r.csr")).starts_with("-----BEGIN CERTIFICATE REQUEST-----\n")) << row.name;
    RunResult shown = runTool({"show", "-f", scratch.path("r.csr")});
    EXPECT_EQ(shown.status, 0) << row.name;
    EXPECT_NE(shown.out.find("\n主题: " + row.subject + "\n"), std::string::npos) << row.name << shown.out;
    for (const auto& line : row.lines) EXPECT_NE(shown.out.find(line + "\n"), std::string::npos) << row.name << ": " << line;
  }
  // Another identifier: verified with it, not with the default one.
  RunResult made = scratch.write("alice.der", {"csr", "-f", "cert/890000001.sm2", "--subject", "CN=alice", "--sm2-id",
                                               "alice@example.cn", "--der"});
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(readTextFile(scratch.path("alice.der")).substr(0, 1), "\x30");
  EXPECT_NE(runTool({"show", "-f", scratch.path("alice.der"), "--sm2-id", "alice@example.cn"}).out.find("签名: 有效"),
            std::string::npos);
  EXPECT_NE(runTool({"show", "-f", scratch.path("alice.der")}).out.find("签名: 无效"), std::string::npos);
}

// The container export writes opens with sm2-info to the scalar and
// certificate it came from, for a scalar that begins 00 00 too; the note on
// its protection goes under it, to standard error.
TEST(ExportSm2, WritesAContainerSm2InfoOpens) {
  SKIP_FOR_WINDOWS_BUILD("names files of the test's own for standard output");
  Scratch scratch;
  const struct {
    std::string name;
    std::vector<std::string> args;
    std::string source;  // what sm2-info must show the same of
    std::string sourcePass;
  } rows[] = {
      {"from a container", {"-f", "cert/890000001.sm2"}, "cert/890000001.sm2", "739058"},
      {"from a PFX", {"-f", "cert/890000001.p12", "-p", "739058"}, "cert/890000001.sm2", "739058"},
      {"a key and --cert", {"-f", kR + "zero-lead-key.pem", "--cert", kR + "zero-lead-cert.pem"}, "", ""},
  };
  for (const auto& row : rows) {
    std::vector<std::string> args = {"export", "--to", "sm2", "--out-pass", "新口令"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    RunResult made = scratch.write("out.sm2", args);
    EXPECT_EQ(made.status, 0) << row.name << made.err;
    EXPECT_EQ(made.err, kWeakNote) << row.name;
    const std::string text = readTextFile(scratch.path("out.sm2"));
    EXPECT_TRUE(text.starts_with("MII") && text.ends_with("\n") && text.find('\n') == text.size() - 1) << row.name;
    RunResult opened = runTool({"sm2-info", "-f", scratch.path("out.sm2"), "-p", "新口令"});
    EXPECT_EQ(opened.status, 0) << row.name << opened.out;
    if (!row.source.empty()) {
      EXPECT_EQ(opened.out, runTool({"sm2-info", "-f", row.source, "-p", row.sourcePass}).out) << row.name;
    } else {
      EXPECT_NE(opened.out.find("私钥D (HEX): 000043CBE416237362D435DE2469E35A644A82138A1EE382EC787FA9F2359EB0\n"),
                std::string::npos) << opened.out;
      EXPECT_NE(opened.out.find("CN=Tavrik Zero Lead,C=CN"), std::string::npos);
    }
  }
  RunResult json = runTool({"export", "-f", "cert/890000001.sm2", "--to", "sm2", "--out-pass", "x", "-o", "json"});
  EXPECT_NE(json.out.find("\"weakPasswordProtection\": true"), std::string::npos) << json.out;
  EXPECT_EQ(json.err, "");
}

// --cert adds what the input lacks: a chain after the key's own certificate,
// and a certificate the input holds already not a second time.
TEST(ExportCert, AddsTheCertificatesOfAnotherFile) {
  const auto blocks = [](const std::string& text) {
    size_t n = 0;
    for (size_t at = text.find("-----BEGIN CERTIFICATE-----"); at != std::string::npos;
         at = text.find("-----BEGIN CERTIFICATE-----", at + 1)) {
      ++n;
    }
    return n;
  };
  RunResult same = runTool({"export", "-f", "cert/890000001.sm2", "--cert", "cert/890000001.cer", "--to", "cert"});
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(blocks(same.out), 1u);
  RunResult chain = runTool({"export", "-f", kV + "sm2-leaf-key.pem", "--cert", kR + "chain.p7b", "--to", "cert"});
  EXPECT_EQ(chain.status, 0) << chain.err;
  EXPECT_EQ(blocks(chain.out), 3u);
  EXPECT_EQ(chain.out.substr(0, chain.out.find("-----END CERTIFICATE-----")),
            readTextFile(std::string(TAVRIK_FIXTURES) + "/verify/sm2-leaf.pem").substr(0, chain.out.find("-----END CERTIFICATE-----")));
}

// DER of an element of `tag` around `content`.
std::string element(unsigned char tag, const std::string& content) {
  std::string out(1, static_cast<char>(tag));
  if (content.size() < 0x80) {
    out += static_cast<char>(content.size());
  } else {
    std::string length;
    for (size_t n = content.size(); n != 0; n >>= 8) length.insert(length.begin(), static_cast<char>(n & 0xff));
    out += static_cast<char>(0x80 | length.size());
    out += length;
  }
  return out + content;
}

// A PKCS#7 bundle of more than 1,000 certificates: cert-info shows the first
// 1,000 and says so; cert-verify, whose path does not reach a root among
// them, gives no verdict (the rest are not read).
TEST(Bundle, OfMoreThanAThousand) {
  SKIP_FOR_WINDOWS_BUILD("names files of the test's own");
  Scratch scratch;
  const std::string leaf = readTextFile(std::string(TAVRIK_FIXTURES) + "/verify/sm2-leaf.der");
  std::string certificates;
  for (int i = 0; i < 1001; ++i) certificates += leaf;
  const std::string signedDataOid("\x06\x09\x2a\x86\x48\x86\xf7\x0d\x01\x07\x02", 11);
  const std::string dataOid("\x06\x09\x2a\x86\x48\x86\xf7\x0d\x01\x07\x01", 11);
  const std::string signedData = element(0x30, std::string("\x02\x01\x01\x31\x00", 5) + element(0x30, dataOid) +
                                                 element(0xa0, certificates) + std::string("\x31\x00", 2));
  {
    std::ofstream out(scratch.path("big.p7b"), std::ios::binary);
    out << element(0x30, signedDataOid + element(0xa0, signedData));
  }
  RunResult info = runTool({"cert-info", "-f", scratch.path("big.p7b")});
  EXPECT_EQ(info.status, 0);
  EXPECT_NE(info.out.find("证书包: PKCS#7 SignedData (1.2.840.113549.1.7.2)\n证书数量: 1000\n"), std::string::npos);
  EXPECT_TRUE(info.out.ends_with("\n(文件中的证书多于 1000 张，只显示了前 1000 张)\n"));
  RunResult verify = runTool({"cert-verify", "-f", kV + "sm2-leaf.pem", "--issuer", scratch.path("big.p7b")});
  EXPECT_EQ(verify.status, 1);
  EXPECT_NE(verify.out.find("颁发者文件中的证书超过 1000 张"), std::string::npos) << verify.out;
}

}  // namespace
