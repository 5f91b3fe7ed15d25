// cert-verify's verdict is that of the certification path: one row per check
// of path validation that can fail (a path with one fault each, from
// scripts/make-verify-fixtures), the time of the check (--at, at the edges of
// a validity), --signatures-only, and the --at values refused. The dates of
// the check-* fixtures are fixed, so that a row with --at prints the same
// whenever it runs. (The comparison with openssl verify at many times is in
// tests/openssl/check_certificates.py.)
#include "runner.h"

namespace {

const std::string kV = "tests/fixtures/verify/";

std::vector<std::string> verify(const std::string& cert, const std::string& issuer, std::vector<std::string> more = {}) {
  std::vector<std::string> args = {"cert-verify", "-f", kV + cert, "--issuer", kV + issuer};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

std::string atError(const std::string& value, const std::string& reason) {
  return "错误: --at 的时间 \"" + value + "\" 无效: " + reason + "\n";
}

class CertVerifyVerdict : public testing::TestWithParam<CliCase> {};

std::vector<CliCase> cases() {
  const std::string forms = "应写作 YYYY-MM-DD、YYYY-MM-DDThh:mm:ssZ 或 YYYY-MM-DDThh:mm:ss+hh:mm";
  return {
      // One fault each.
      {"every check passes", verify("check-leaf.pem", "check-chain.pem", {"--at", "2030-01-01"}), 0, "@verdict_valid.out"},
      {"an expired leaf", verify("check-expired-leaf.pem", "check-chain.pem"), 1, "@verdict_expired_leaf.out"},
      {"a leaf not yet valid", verify("check-future-leaf.pem", "check-chain.pem"), 1, "@verdict_future_leaf.out"},
      {"an expired intermediate",
       verify("check-under-expired-inter.pem", "check-expired-inter-chain.pem", {"--at", "2030-01-01T00:00:00Z"}), 1,
       "@verdict_expired_inter.out"},
      {"a partial path that ends at an expired certificate",
       verify("check-under-expired-inter.pem", "check-expired-inter.pem", {"--at", "2030-01-01T00:00:00Z"}), 1,
       "@verdict_expired_end.out"},
      {"an issuer whose basic constraints say CA:FALSE",
       verify("check-under-not-ca.pem", "check-not-ca-chain.pem", {"--at", "2030-01-01"}), 1, "@verdict_not_ca.out"},
      {"an issuer without basic constraints",
       verify("check-under-no-bc.pem", "check-no-bc-chain.pem", {"--at", "2030-01-01"}), 1, "@verdict_no_bc.out"},
      {"an issuer whose key usage lacks keyCertSign",
       verify("check-under-no-certsign.pem", "check-no-certsign-chain.pem", {"--at", "2030-01-01"}), 1,
       "@verdict_no_certsign.out"},
      {"a CA of path length 0 above an intermediate",
       verify("check-under-pathlen0-inter.pem", "check-pathlen0-chain.pem", {"--at", "2030-01-01"}), 1,
       "@verdict_pathlen.out"},
      {"a CA of path length 0 above the leaf itself",
       verify("check-under-pathlen0-root.pem", "check-pathlen0-root.pem", {"--at", "2030-01-01"}), 0,
       "@verdict_pathlen_leaf.out"},
      {"a self-issued intermediate (a new key of the CA) is not counted, nor taken for the root",
       verify("check-under-rollover.pem", "check-rollover-chain.pem", {"--at", "2030-01-01"}), 0,
       "@verdict_rollover.out"},
      {"of an issuer renewed with the same key, the copy valid at the time",
       verify("check-leaf.pem", "check-renewed-chain.pem", {"--at", "2030-01-01"}), 0, "@verdict_renewed.out"},
      // Several faults: each named, link by link, then the path.
      {"every certificate expired", verify("check-leaf.pem", "check-chain.pem", {"--at", "2045-01-01"}), 1,
       "@verdict_all_expired.out"},
      {"an expired certificate whose issuer is not in the file", verify("check-expired-leaf.pem", "check-root.pem"), 1,
       "@verdict_not_found_expired.out"},
      {"two CAs that certify each other: the path loops",
       verify("check-under-loop.pem", "check-loop-chain.pem", {"--at", "2030-01-01"}), 1, "@verdict_loop.out"},
      {"an SM2 signature under another identifier, once expired",
       {"cert-verify", "-f", kV + "sm2-leaf-empty-id.pem", "--issuer", kV + "sm2-chain.pem", "--at", "2047-01-01"}, 1,
       "@verdict_empty_id_expired.out"},
      // The time of the check: a validity holds from notBefore through notAfter.
      {"at the last second of a validity",
       verify("check-expired-leaf.pem", "check-chain.pem", {"--at", "2021-01-01T00:00:00Z"}), 0, "@verdict_at_end.out"},
      {"a second later, in another offset",
       verify("check-expired-leaf.pem", "check-chain.pem", {"--at", "2021-01-01 08:00:01+08:00"}), 1,
       "@verdict_after_end.out"},
      {"a second before the first", verify("check-leaf.pem", "check-chain.pem", {"--at", "2019-12-31t23:59:59z"}), 1,
       "@verdict_before_start.out"},
      // The signatures alone, stated.
      {"--signatures-only passes an expired leaf, and says so",
       verify("check-expired-leaf.pem", "check-chain.pem", {"--signatures-only"}), 0, "@verdict_signatures_only.out"},
      {"--signatures-only takes no value; a signature altered",
       {"cert-verify", "-f", kV + "sm2-leaf-tampered.pem", "--signatures-only", "--issuer", kV + "sm2-chain.pem"}, 1,
       "@verdict_signatures_only_tampered.out"},
      {"--signatures-only without an issuer of that name",
       verify("check-leaf.pem", "check-root.pem", {"--signatures-only", "--at", "2030-01-01"}), 1,
       "@verdict_signatures_only_not_found.out"},
      // --at values refused: one line naming the fault, before any file is read.
      {"--at: a month out of range", verify("check-leaf.pem", "no-such-file", {"--at", "2030-13-01"}), 1,
       atError("2030-13-01", "月份应为 01 到 12")},
      {"--at: a day the month lacks", verify("check-leaf.pem", "check-chain.pem", {"--at", "2030-02-29"}), 1,
       atError("2030-02-29", "2030 年 2 月没有 29 日")},
      {"--at: the day of a leap year is taken", verify("check-leaf.pem", "check-chain.pem", {"--at", "2032-02-29", "-o", "json"}),
       0, ""},
      {"--at: not a date", verify("check-leaf.pem", "check-chain.pem", {"--at", "2030/01/01"}), 1, atError("2030/01/01", forms)},
      {"--at: an empty value", verify("check-leaf.pem", "check-chain.pem", {"--at", ""}), 1, atError("", forms)},
      {"--at: something after the date", verify("check-leaf.pem", "check-chain.pem", {"--at", "2030-01-01Z"}), 1,
       atError("2030-01-01Z", "日期后应为 T (或空格) 和时刻 hh:mm:ss")},
      {"--at: minutes missing", verify("check-leaf.pem", "check-chain.pem", {"--at", "2030-01-01T08:00Z"}), 1,
       atError("2030-01-01T08:00Z", "时刻应写作 hh:mm:ss")},
      {"--at: an hour out of range", verify("check-leaf.pem", "check-chain.pem", {"--at", "2030-01-01T24:00:00Z"}), 1,
       atError("2030-01-01T24:00:00Z", "小时应为 00 到 23")},
      {"--at: a leap second", verify("check-leaf.pem", "check-chain.pem", {"--at", "2030-01-01T23:59:60Z"}), 1,
       atError("2030-01-01T23:59:60Z", "秒应为 00 到 59")},
      {"--at: a local time without its zone", verify("check-leaf.pem", "check-chain.pem", {"--at", "2030-01-01T08:00:00"}), 1,
       atError("2030-01-01T08:00:00", "缺少时区: 时刻后应写 Z (UTC) 或 +hh:mm、-hh:mm")},
      {"--at: a fraction of a second", verify("check-leaf.pem", "check-chain.pem", {"--at", "2030-01-01T08:00:00.5Z"}), 1,
       atError("2030-01-01T08:00:00.5Z", "不接受小数秒")},
      {"--at: an offset without its colon", verify("check-leaf.pem", "check-chain.pem", {"--at", "2030-01-01T08:00:00+0800"}),
       1, atError("2030-01-01T08:00:00+0800", "时区应写作 Z 或 +hh:mm、-hh:mm")},
      {"--at: an offset of 24 hours", verify("check-leaf.pem", "check-chain.pem", {"--at", "2030-01-01T08:00:00-24:00"}), 1,
       atError("2030-01-01T08:00:00-24:00", "时区的小时应为 00 到 23")},
      {"--at: text after the zone", verify("check-leaf.pem", "check-chain.pem", {"--at", "2030-01-01T08:00:00Z UTC"}), 1,
       atError("2030-01-01T08:00:00Z UTC", "时区后有多余的文字")},
      {"--at: a line feed stays on the line", verify("check-leaf.pem", "check-chain.pem", {"--at", "2030-01-01\n"}), 1,
       "错误: --at 的时间 \"2030-01-01\\n\" 无效: 日期后应为 T (或空格) 和时刻 hh:mm:ss\n"},
  };
}

TEST_P(CertVerifyVerdict, PrintsExactly) {
  const CliCase& c = GetParam();
  if (c.expected.empty()) {
    // Only the time of a JSON document is checked here.
    RunResult r = runTool(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.out.find("\"checkedAt\": \"2032-02-29T00:00:00Z\""), std::string::npos) << r.out;
    return;
  }
  checkCase(c);
}

INSTANTIATE_TEST_SUITE_P(Cases, CertVerifyVerdict, testing::ValuesIn(cases()), cliCaseName);

}  // namespace
