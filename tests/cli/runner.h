// Runs the built tool as a child process and captures what it writes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct RunOptions {
  std::string cwd = TAVRIK_SOURCE_DIR;
  std::vector<std::string> extraEnv;  // "NAME=value" added to the environment
  std::string stdinData;
  bool closeStdin = true;
  // Standard output: the pipe that RunResult::out reads, unless a file is
  // named here (such as /dev/full) or it is closed.
  std::string stdoutFile;
  bool closeStdout = false;
};

struct RunResult {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or 128 + signal number
};

// Runs the tool under test with the arguments (the program name is added).
// That is TAVRIK_BINARY, the tool built with these tests, unless the
// environment names another build of it: TAVRIK_TEST_BINARY (such as the
// Windows build's tavrik.exe), started through TAVRIK_TEST_RUNNER when that
// is set (such as wine64). The same cases then check that build.
RunResult runTool(const std::vector<std::string>& args, const RunOptions& options = {});

// Whether the tool under test is a Windows program (TAVRIK_TEST_BINARY ends
// in ".exe").
bool testingWindowsBuild();

// Ends the current test as skipped, giving the reason, when the tool under
// test is a Windows program: for the few cases a Windows command line or file
// system cannot express.
#define SKIP_FOR_WINDOWS_BUILD(reason)                                  \
  do {                                                                  \
    if (testingWindowsBuild()) GTEST_SKIP() << "not on Windows: " << (reason); \
  } while (0)

std::string readTextFile(const std::string& path);

// The path of a fixture file under tests/fixtures.
std::string fixture(const std::string& name);

// One command-level case: the arguments, the exact standard output and the
// exit status. `expected` is the text itself, or "@name" for the file
// tests/cli/expected/name. `expectedErr` is standard error: empty but for a
// command whose output is data (export), whose error goes there.
struct CliCase {
  std::string name;
  std::vector<std::string> args;
  int status;
  std::string expected;
  std::string expectedErr = {};
};

// Prints a case by its name in gtest's messages.
inline void PrintTo(const CliCase& c, std::ostream* os) { *os << c.name; }

// gtest's name for a parameterised case.
std::string cliCaseName(const testing::TestParamInfo<CliCase>& info);

// The output with the days a validity has left or has been over written as
// N ("还剩 N 天", "已过期 N 天", "daysLeft": N): they change with the date.
std::string maskDays(const std::string& text);

// Runs the case and checks stdout byte for byte (days masked as maskDays
// does), the status, and standard error against expectedErr.
void checkCase(const CliCase& c, const RunOptions& options = {});

// The usage text as the tool prints it, for cases that expect it.
std::string usageText();
