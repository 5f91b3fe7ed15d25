// sm2-info, sm2-pubkey and sm2-privkey on containers, good and broken.
#include "runner.h"

namespace {

std::string sm2(const std::string& name) { return fixture("sm2/" + name); }

// Common start of the load errors. They are expected on standard output, with standard error
// empty, since these cases leave expectedErr at its default.
const std::string kLoad = "错误: 解析SM2文件失败: ";

class SM2Failures : public testing::TestWithParam<CliCase> {};

std::vector<CliCase> failureCases() {
  // Rows with two faults fix the order of the checks: both-types-wrong reports the same OID as
  // cert-type-wrong, type-and-algorithm-wrong names the type and not the algorithm, and
  // certificate-damaged-bad-padding stops at the padding, before the certificate's damage is
  // reported. In the .b64 rows the tag is the first byte of the text itself (0x4d is the letter
  // M): the file was read as DER, not decoded.
  std::vector<std::pair<std::string, std::string>> table = {
      {"empty.sm2", "asn1: syntax error: sequence truncated"},
      {"whitespace.sm2", "asn1: syntax error: sequence truncated"},
      {"version-missing.sm2", "asn1: structure error: expected integer, found sequence"},
      {"version-too-large.sm2", "asn1: structure error: integer too large"},
      {"certificate-missing.sm2", "asn1: syntax error: sequence truncated"},
      {"indefinite-length.sm2", "asn1: syntax error: indefinite length found (not DER)"},
      {"cert-content-constructed.sm2", "asn1: structure error: expected octet string, found constructed octet string"},
      {"blank-inside.b64", "asn1: structure error: expected sequence, found tag 0x4d"},
      {"padding-missing.b64", "asn1: structure error: expected sequence, found tag 0x4d"},
      {"bom.b64", "asn1: structure error: expected sequence, found tag 0xef"},
      {"cert-type-wrong.sm2", "cfca: unsupported content type oid <1.2.156.10197.6.1.4.2.2>"},
      {"key-type-wrong.sm2", "cfca: unsupported content type oid <1.2.840.113549.1.7.1>"},
      {"both-types-wrong.sm2", "cfca: unsupported content type oid <1.2.156.10197.6.1.4.2.2>"},
      {"type-and-algorithm-wrong.sm2", "cfca: unsupported content type oid <1.2.840.113549.1.7.1>"},
      {"algorithm-wrong.sm2", "cfca: unsupported algorithm <1.2.156.10197.1.104.8>"},
      {"ciphertext-partial-block.sm2", "padding: src length is not multiple of block size"},
      {"ciphertext-empty.sm2", "padding: src length is not multiple of block size"},
      {"padding-byte-zero.sm2", "padding: invalid padding byte/length"},
      {"padding-byte-17.sm2", "padding: invalid padding byte/length"},
      {"padding-inconsistent.sm2", "padding: inconsistent padding bytes"},
      {"certificate-damaged-bad-padding.sm2", "padding: invalid padding byte/length"},
      {"plaintext-empty.sm2", "cfca: public key and private key do not match"},
      {"plaintext-zero.sm2", "cfca: public key and private key do not match"},
      {"key-mismatch.sm2", "cfca: public key and private key do not match"},
      {"rsa-certificate.sm2", "cfca: public key and private key do not match"},
      {"certificate-trailing-byte.sm2", "x509: trailing data"},
  };
  std::vector<CliCase> cases;
  for (const auto& [file, message] : table) {
    // The three commands must fail alike on a file, so 26 files make 78 cases. The command leads
    // the case name because gtest needs each name to be unique.
    for (const char* command : {"sm2-info", "sm2-pubkey", "sm2-privkey"}) {
      cases.push_back({std::string(command) + " " + file, {command, "-f", sm2(file)}, 1, kLoad + message + "\n"});
    }
  }
  // A wrong password shows only through its effect: decryption gives garbage, and the padding
  // check is what fails.
  cases.push_back({"wrong password", {"sm2-info", "-f", "cert/890000001.sm2", "-p", "000000"}, 1,
                   kLoad + "padding: invalid padding byte/length\n"});
  // An empty -p must count as a password given. If it fell back to the default, this sample would
  // open, as it does in openCases without -p.
  cases.push_back({"empty password on a sealed container", {"sm2-pubkey", "-f", "cert/890000001.sm2", "-p", ""}, 1,
                   kLoad + "padding: invalid padding byte/length\n"});
  // The reverse: with no -p the default is used, and it cannot open a container sealed with the
  // empty password.
  cases.push_back({"default password on an empty-password container", {"sm2-pubkey", "-f", sm2("empty-password.sm2")},
                   1, kLoad + "padding: invalid padding byte/length\n"});
  cases.push_back({"missing file", {"sm2-info", "-f", "no/such.sm2"}, 1,
                   "错误: 读取文件失败: open no/such.sm2: No such file or directory\n"});
  // Opening a folder for reading succeeds on Linux and reading it fails, hence "read" here and
  // "open" above.
  cases.push_back({"directory", {"sm2-privkey", "-f", "cert"}, 1, "错误: 读取文件失败: read cert: Is a directory\n"});
  return cases;
}

TEST_P(SM2Failures, PrintsTheMessageChainOnly) { checkCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, SM2Failures, testing::ValuesIn(failureCases()), cliCaseName);

// Every form and layout variant opens to the same report as the sample.
class SM2Opens : public testing::TestWithParam<CliCase> {};

std::vector<CliCase> openCases() {
  // The sample and the empty-password container share one report file, so that fixture must hold
  // the sample's certificate and key.
  std::vector<CliCase> cases = {
      {"sample report, password given", {"sm2-info", "-f", "cert/890000001.sm2", "-p", TAVRIK_DEFAULT_PASSWORD}, 0,
       "@sm2_info_sample.out"},
      {"sample report with pem blocks", {"sm2-info", "-f", "cert/890000001.sm2", "-o", "pem"}, 0,
       "@sm2_info_sample_pem.out"},
      {"sample report, all is pem", {"sm2-info", "-f", "cert/890000001.sm2", "-o", "all"}, 0, "@sm2_info_sample_pem.out"},
      {"sample public key", {"sm2-pubkey", "-f", "cert/890000001.sm2", "-p", TAVRIK_DEFAULT_PASSWORD}, 0,
       "@sm2_pubkey_sample.out"},
      {"sample private key", {"sm2-privkey", "-f", "cert/890000001.sm2", "-p", TAVRIK_DEFAULT_PASSWORD}, 0,
       "@sm2_privkey_sample.out"},
      {"scalar longer than 32 bytes is printed whole",
       {"sm2-privkey", "-f", "tests/fixtures/sm2/plaintext-33-bytes.sm2", "-o", "raw"}, 0,
       "@sm2_privkey_long_scalar.out"},
      {"empty password", {"sm2-info", "-f", sm2("empty-password.sm2"), "-p", ""}, 0, "@sm2_info_sample.out"},
  };
  // No -p is given, so these fixtures must open with the default password, and the report must not
  // show which file or form it came from.
  for (const char* file : {"good.der", "good-pem-any-label.pem", "first-block-corrupt.pem", "crlf-lines.b64",
                           "extras-everywhere.sm2", "version-0.sm2", "version-2.sm2", "algorithm-plain-sm4.sm2",
                           "content-context-tag.sm2", "content-constructed-tag.sm2", "plaintext-leading-zero.sm2"}) {
    cases.push_back({std::string("opens ") + file, {"sm2-info", "-f", sm2(file)}, 0, "@sm2_info_sample.out"});
  }
  return cases;
}

TEST_P(SM2Opens, PrintsTheSampleReport) { checkCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, SM2Opens, testing::ValuesIn(openCases()), cliCaseName);

// Looks for the password in the output for three files: one that opens with the default password,
// one with bad padding and one that does not parse. The status is left unchecked, as only an echo
// matters; the secret must therefore be a string no report contains by itself.
TEST(SM2Password, NeverAppearsInOutput) {
  const std::string secret = "s3cr3t-p4ss";
  for (const char* file : {"good.der", "padding-byte-17.sm2", "empty.sm2"}) {
    RunResult r = runTool({"sm2-info", "-f", sm2(file), "-p", secret});
    EXPECT_EQ(r.out.find(secret), std::string::npos) << file;
    EXPECT_EQ(r.err, "") << file;
  }
}

}  // namespace

namespace {

// A pipe that ends reads like a file.
TEST(SM2Stdin, ContainerFromAPipe) {
  SKIP_FOR_WINDOWS_BUILD("/dev/stdin is a Linux file name; Windows has no file name for standard input");
  RunOptions piped;
  // The container is read in binary and written to the pipe; runTool then closes its end, which
  // gives the tool its end of file.
  piped.stdinData = readTextFile(std::string(TAVRIK_SOURCE_DIR) + "/cert/890000001.sm2");
  RunResult r = runTool({"sm2-info", "-f", "/dev/stdin"}, piped);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, readTextFile(std::string(TAVRIK_SOURCE_DIR) + "/tests/cli/expected/sm2_info_sample.out"));
  EXPECT_EQ(r.err, "");
}

}  // namespace
