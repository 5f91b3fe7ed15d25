/*
 * Starts the tool under test as a child process, collects what it writes and how it ends, and
 * compares that with an inline or stored text. checkCase drives a case: it loads the expected
 * text, has runTool feed standard input and drain both output pipes, then masks the day counts
 * before comparing. The binary is looked up in the environment on each call, with the one built
 * alongside the tests as fallback.
 */
#include "runner.h"

#include <regex>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace {

std::string environment(const char* name) {
  const char* v = std::getenv(name);
  return v == nullptr ? std::string() : std::string(v);
}

}  // namespace

bool testingWindowsBuild() {
  std::string binary = environment("TAVRIK_TEST_BINARY");
  // The size check comes first: size() - 4 would wrap on a shorter string, such as that of an
  // unset variable, and compare would throw.
  return binary.size() >= 4 && binary.compare(binary.size() - 4, 4, ".exe") == 0;
}

RunResult runTool(const std::vector<std::string>& args, const RunOptions& options) {
  int outPipe[2], errPipe[2], inPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0 || pipe(inPipe) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return {};
  }
  std::vector<std::string> argStore;
  const std::string runner = environment("TAVRIK_TEST_RUNNER");
  const std::string binary = environment("TAVRIK_TEST_BINARY");
  if (!runner.empty()) argStore.push_back(runner);
  argStore.push_back(binary.empty() ? std::string(TAVRIK_BINARY) : binary);
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers refer into argStore, so it must not change from here to execve.
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> envStore;
  for (char** e = environ; *e != nullptr; ++e) envStore.emplace_back(*e);
  envStore.insert(envStore.end(), options.extraEnv.begin(), options.extraEnv.end());
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    dup2(inPipe[0], 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    // The child must drop its own copy of the stdin pipe's write end, or it would never see end of
    // input.
    for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) close(fd);
    if (!options.stdoutFile.empty()) {
      int fd = open(options.stdoutFile.c_str(), O_WRONLY);
      if (fd < 0 || dup2(fd, 1) < 0) _exit(125);
      close(fd);
    } else if (options.closeStdout) {
      close(1);
    }
    if (chdir(options.cwd.c_str()) != 0) _exit(126);
    // execve searches no PATH and runs after chdir, so a relative program path is resolved against
    // options.cwd.
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(inPipe[0]);
  // read reports end of output only once no write end is open, the parent's copies included.
  close(outPipe[1]);
  close(errPipe[1]);
  // By default, writing to a child that has already exited would kill the test process; ignored,
  // it makes write fail and the loop stop.
  signal(SIGPIPE, SIG_IGN);
  if (!options.stdinData.empty()) {
    const char* p = options.stdinData.data();
    size_t left = options.stdinData.size();
    while (left > 0) {
      ssize_t n = write(inPipe[1], p, left);
      if (n <= 0) break;
      p += n;
      left -= static_cast<size_t>(n);
    }
  }
  close(inPipe[1]);

  RunResult r;
  // Waiting on both pipes keeps the child from blocking on a full one while the other is being
  // read.
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&r.out, &r.err};
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[65536];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by signal 11 gives 139.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

std::string readTextFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  EXPECT_TRUE(f.good()) << "cannot read " << path;
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string fixture(const std::string& name) { return std::string(TAVRIK_FIXTURES) + "/" + name; }

std::string cliCaseName(const testing::TestParamInfo<CliCase>& info) {
  std::string n;
  // gtest wants plain, distinct names: "r = 0" becomes r___0, so two cases must differ in more
  // than punctuation.
  for (char ch : info.param.name) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return n;
}

void checkCase(const CliCase& c, const RunOptions& options) {
  std::string expected = c.expected;
  if (!expected.empty() && expected[0] == '@') {
    expected = readTextFile(std::string(TAVRIK_SOURCE_DIR) + "/tests/cli/expected/" + expected.substr(1));
  }
  RunResult r = runTool(c.args, options);
  // Only the output is masked, so the expected text must already hold N.
  EXPECT_EQ(maskDays(r.out), expected) << "case " << c.name;
  EXPECT_EQ(r.status, c.status) << "case " << c.name;
  EXPECT_EQ(r.err, c.expectedErr) << "case " << c.name;
}

std::string maskDays(const std::string& text) {
  static const std::regex kDays("(还剩|已过期) [0-9]+ 天");
  static const std::regex kJsonDays("(\"daysLeft\": )-?[0-9]+");
  return std::regex_replace(std::regex_replace(text, kDays, "$1 N 天"), kJsonDays, "$1N");
}

std::string usageText() { return readTextFile(std::string(TAVRIK_SOURCE_DIR) + "/tests/cli/expected/usage.out"); }
