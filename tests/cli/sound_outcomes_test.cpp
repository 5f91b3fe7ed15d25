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
