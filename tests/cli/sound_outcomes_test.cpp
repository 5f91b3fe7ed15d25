// Inputs on which an earlier release gave a wrong answer with status 0, or
// took work out of proportion to what it printed: one row per input, each
// with its sound outcome. The fixtures are small and made by the scripts in
// scripts/.
#include "runner.h"

namespace {

// Private keys: the scalar's range, points typed in hex, files with several
// keys, limits that cut the input.
std::vector<CliCase> keyCases() {
  return {
  };
}

// PKCS#12 and password-based encryption: iteration counts, MAC keys, which
// certificate a key belongs to, other writers' schemes.
std::vector<CliCase> pkcs12Cases() {
  return {
  };
}

// Certificates and what the reports print of them: names other writers use,
// huge extensions, text that could mislead a terminal.
std::vector<CliCase> certificateCases() {
  return {
      // Huge extensions: at most kMaxShownEntries entries per certificate, each
      // list closing with a count of what it left out (key usage bits were not
      // counted at all).
      {"a key usage of 1,040 bits set shows 1,000 names and counts the rest",
       {"cert-info", "-f", "tests/fixtures/info/key-usage-bits.der"}, 0,
       "@sound_key_usage_bits.out"},
      {"a key usage of 1,040 bits set: JSON shows 1,000 usages and omittedEntries",
       {"cert-info", "-f", "tests/fixtures/info/key-usage-bits.der", "-o", "json"}, 0,
       "@sound_key_usage_bits_json.out"},
      {"show prints the bounded certificate as cert-info does",
       {"show", "-f", "tests/fixtures/info/key-usage-bits.der"}, 0,
       "@sound_key_usage_bits_show.out"},
      {"one budget for all extensions: 1,000 entries shown, each list counts what it left out",
       {"cert-info", "-f", "tests/fixtures/info/many-entries.der"}, 0,
       "@sound_many_entries.out"},
      // General names: JSON writes the name's value as data, escaped once by
      // the JSON writer (it cut the text line apart before).
      {"DNS names with NUL and ESC escaped once in JSON",
       {"cert-info", "-f", "tests/fixtures/certs/san-controls.der", "-o", "json"}, 0,
       "@sound_san_controls_json.out"},
      {"an IP address of 5 octets is its hex in JSON, a line feed escaped once",
       {"cert-info", "-f", "tests/fixtures/info/ip-length.der", "-o", "json"}, 0,
       "@sound_ip_length_json.out"},
      {"the same names in the text: length noted, bidi escaped, a UTF-8 DNS name marked",
       {"cert-info", "-f", "tests/fixtures/info/ip-length.der"}, 0,
       "@sound_ip_length.out"},
      // Names other writers use: a UTF-8 dNSName, refused whole before, is kept
      // by the newer commands and marked; the 1.0 command keeps its refusal.
      {"a UTF-8 DNS name in the SAN is shown marked as not valid, and cert-info goes on",
       {"cert-info", "-f", "tests/fixtures/info/idn-san.pem"}, 0,
       "@sound_idn_san.out"},
      {"a UTF-8 DNS name in JSON: valid false, not in dnsNames",
       {"cert-info", "-f", "tests/fixtures/info/idn-san.pem", "-o", "json"}, 0,
       "@sound_idn_san_json.out"},
      {"cert-verify reads a certificate with a UTF-8 DNS name",
       {"cert-verify", "-f", "tests/fixtures/info/idn-san.pem", "--issuer", "tests/fixtures/verify/sm2-chain.pem"}, 1,
       "@sound_idn_san_verify.out"},
      {"cert-pubkey keeps its refusal of a UTF-8 DNS name",
       {"cert-pubkey", "-f", "tests/fixtures/info/idn-san.pem"}, 1,
       "错误: 解析证书失败: x509: SAN dNSName is malformed\n"},
      // Bidirectional controls and line separators reached the terminal raw;
      // the 1.0 command's lines stay as they were.
      {"bidirectional controls of a subject, a CPS URI and a notice escaped",
       {"cert-info", "-f", "tests/fixtures/info/bidi.pem"}, 0,
       "@sound_bidi.out"},
      {"cert-verify escapes the bidirectional controls of subjects",
       {"cert-verify", "-f", "tests/fixtures/info/bidi.pem", "--issuer", "tests/fixtures/info/bidi.pem"}, 0,
       "@sound_bidi_verify.out"},
      {"pfx-info escapes the bidirectional controls of a friendly name",
       {"pfx-info", "-f", "tests/fixtures/info/bidi.p12", "-p", "tavrik-test"}, 0,
       "@sound_bidi_pfx.out"},
      {"an echoed path with U+202E escaped",
       {"cert-info", "-f", "tests/fixtures/info/path-\u202etxt.der"}, 0,
       "@sound_bidi_path.out"},
      {"cert-pubkey prints the subject as 1.0 did",
       {"cert-pubkey", "-f", "tests/fixtures/info/bidi.pem"}, 0,
       "@sound_bidi_pubkey.out"},
  };
}

std::vector<CliCase> allCases() {
  std::vector<CliCase> all;
  for (auto part : {keyCases(), pkcs12Cases(), certificateCases()}) all.insert(all.end(), part.begin(), part.end());
  return all;
}

class SoundOutcomes : public testing::TestWithParam<CliCase> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(SoundOutcomes);

TEST_P(SoundOutcomes, PrintsExactly) { checkCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, SoundOutcomes, testing::ValuesIn(allCases()), cliCaseName);

}  // namespace
