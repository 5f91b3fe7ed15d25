// -o json: one document per run, with the text form's exit status; errors as
// {"error": {"code", "message"}}. (tests/json/check_json.py checks every
// fixture against the schema; these cases pin the exact documents.)
#include "known_key.h"
#include "runner.h"

namespace {

// Pins the exact JSON that "-o json" prints, for results and for errors. Short documents are built
// here from the known key or by errorDocument; longer ones are read from expected files. Each goes
// through checkCase as one whole text, so member order, indentation and the final newline count as
// much as the values.
std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The PEM text as it stands inside a JSON string, where a raw line break is not allowed: each
// newline becomes a backslash and an "n". Base64 and the marker lines hold no quotes or
// backslashes, so nothing else needs escaping.
std::string jsonPem() {
  std::string out;
  // Both branches make a std::string because the two results differ in length: two characters for
  // a newline, one for the rest.
  for (char c : known::kPem) out += c == '\n' ? std::string("\\n") : std::string(1, c);
  return out;
}

// The document for a failed run. An empty file argument leaves the "file" member out altogether,
// as for a run that was given no path. Arguments are inserted as they are, so they must not
// contain quotes, backslashes or control characters. The message is that of the text form without
// its leading "错误: ".
std::string errorDocument(const std::string& command, const std::string& file, const std::string& code,
                          const std::string& message) {
  return "{\n  \"command\": \"" + command + "\",\n" + (file.empty() ? "" : "  \"file\": \"" + file + "\",\n") +
         "  \"error\": {\n    \"code\": \"" + code + "\",\n    \"message\": \"" + message + "\"\n  }\n}\n";
}

class JsonOutput : public testing::TestWithParam<CliCase> {};

std::vector<CliCase> cases() {
  // Shared by two rows, the second of which gives "-o hex" first to show that the later option
  // decides the format. The point is in lower case here, unlike in the hex text output.
  const std::string derived = "{\n"
                              "  \"command\": \"derive-pubkey\",\n"
                              "  \"publicKey\": {\n"
                              "    \"curve\": \"SM2\",\n"
                              "    \"curveOid\": \"1.2.156.10197.1.301\",\n"
                              "    \"point\": \"" + lower(known::kPoint) + "\",\n"
                              "    \"pem\": \"" + jsonPem() + "\"\n"
                              "  }\n"
                              "}\n";
  // The code names the kind of failure while the message keeps the detail: wrong passwords for a
  // .key file and for a .sm2 container give different messages but the same "decryption-failed".
  // For the point at infinity "pem" is null rather than absent. Help is not turned into JSON, even
  // when "-o json" follows it.
  return {
      {"derive-pubkey", {"derive-pubkey", "-k", known::kD, "-o", "json"}, 0, derived},
      {"the last -o wins", {"derive-pubkey", "-o", "hex", "-k", known::kD, "-o", "json"}, 0, derived},
      {"point at infinity has no PEM", {"derive-pubkey", "-k", "00", "-o", "json"}, 0,
       "{\n  \"command\": \"derive-pubkey\",\n  \"publicKey\": {\n    \"curve\": \"SM2\",\n"
       "    \"curveOid\": \"1.2.156.10197.1.301\",\n    \"point\": \"04" + std::string(128, '0') +
           "\",\n    \"pem\": null\n  }\n}\n"},
      {"a container with its private key", {"sm2-privkey", "-f", "cert/890000001.sm2", "-o", "json"}, 0,
       "@json_sm2_privkey_sample.out"},
      {"names with NUL, escapes and bad UTF-8", {"cert-pubkey", "-f", "tests/fixtures/certs/san-controls.der", "-o", "json"},
       0, "@json_cert_controls.out"},
      {"missing option", {"sm2-info", "-o", "json"}, 1,
       errorDocument("sm2-info", "", "missing-option", "请指定 .sm2 文件路径 (-f)")},
      {"invalid hex", {"derive-pubkey", "-k", "abc", "-o", "json"}, 1,
       errorDocument("derive-pubkey", "", "invalid-argument", "无效的十六进制私钥: hex: odd length hex string")},
      {"wrong password", {"key-privkey", "-f", "cert/890000002.key", "-p", "wrong", "-o", "json"}, 1,
       errorDocument("key-privkey", "cert/890000002.key", "decryption-failed",
                     "解析私钥文件失败: pbes: decryption error, please verify the password and try again")},
      {"unreadable file", {"cert-pubkey", "-f", "no-such.der", "-o", "json"}, 1,
       errorDocument("cert-pubkey", "no-such.der", "file-unreadable",
                     "解析证书失败: 读取文件失败: open no-such.der: No such file or directory")},
      {"malformed certificate", {"cert-pubkey", "-f", "tests/fixtures/certs/empty.der", "-o", "json"}, 1,
       errorDocument("cert-pubkey", "tests/fixtures/certs/empty.der", "malformed-certificate",
                     "解析证书失败: x509: malformed certificate")},
      {"plain key under a password", {"key-privkey", "-f", "tests/fixtures/keys/sm2-plain.der", "-o", "json"}, 1,
       errorDocument("key-privkey", "tests/fixtures/keys/sm2-plain.der", "malformed-key",
                     "解析私钥文件失败: pkcs8: only PKCS #5 v2.0 supported")},
      {"another key type", {"key-privkey", "-f", "tests/fixtures/keys/p256-ec-oid.der", "-p", "", "-o", "json"}, 1,
       errorDocument("key-privkey", "tests/fixtures/keys/p256-ec-oid.der", "wrong-key-type",
                     "解析私钥文件失败: pkcs8: unexpected key type")},
      {"container under a wrong password", {"sm2-pubkey", "-f", "cert/890000001.sm2", "-p", "000000", "-o", "json"}, 1,
       errorDocument("sm2-pubkey", "cert/890000001.sm2", "decryption-failed",
                     "解析SM2文件失败: padding: invalid padding byte/length")},
      {"help stays the usage text", {"help", "-o", "json"}, 0, "@usage.out"},
  };
}

TEST_P(JsonOutput, PrintsExactly) { checkCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, JsonOutput, testing::ValuesIn(cases()), cliCaseName);

}  // namespace
