// The argument parser and command dispatch, over argument vectors made from
// the input (arguments separated by NUL bytes). Files are opened relative to
// the sample folder; arguments that could reach outside it (an absolute path,
// "..") are skipped, so the run never reads devices or other files.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands/command_line.h"
#include "fuzz_check.h"
#include "json_syntax.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (chdir(TAVRIK_SAMPLES_DIR) != 0) std::abort();
  // No run may stop to ask for a password: standard input is no terminal.
  const int null = open("/dev/null", O_RDONLY);
  if (null < 0 || dup2(null, STDIN_FILENO) < 0) std::abort();
  return 0;
}

namespace {

// The SM2 commands whose --raw writes the result's bytes.
bool sm2Raw(const std::string& word) {
  for (const char* w : {"sm2-sign", "sm2-encrypt", "sm2-decrypt", "sm2-convert", "sm2-digest"}) {
    if (word == w) return true;
  }
  return false;
}

bool hasRaw(const std::vector<std::string>& args) {
  for (const auto& a : args) {
    if (a == "--raw") return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args{"tavrik"};
  std::string current;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  if (size > 0) args.push_back(current);
  if (args.size() > 64) return 0;
  for (const auto& a : args) {
    if (a.starts_with('/') || a.find("..") != std::string::npos) return -1;
  }
  RunOutput output;
  int status = run(args, output);
  const std::string& out = output.out;
  FUZZ_CHECK(status == 0 || status == 1);
  // Text ends its last line; only the commands whose output is data (export,
  // keygen, csr, and the SM2 commands with --raw) write bytes of other forms,
  // nothing but their error (or help) on standard error when they fail, and
  // there a note under their output at most when they succeed.
  const bool dataOutput = args.size() > 1 && (args[1] == "export" || args[1] == "keygen" || args[1] == "csr" ||
                                               (sm2Raw(args[1]) && hasRaw(args)));
  if (dataOutput && status == 1 && out.empty()) {
    FUZZ_CHECK(!output.err.empty() && output.err.back() == '\n');
    return 0;
  }
  FUZZ_CHECK(output.err.empty() || (dataOutput && status == 0 && output.err.starts_with("注意: ") && output.err.back() == '\n'));
  FUZZ_CHECK(!out.empty() && ((dataOutput && status == 0) || out.back() == '\n'));
  if (status == 0) FUZZ_CHECK(!out.starts_with("错误") && !out.starts_with("未知命令"));
  if (out.starts_with("{")) {  // -o json: one document; scan's JSON Lines, one a line
    if (args.size() > 1 && args[1] == "scan") {
      for (size_t at = 0, end; at < out.size(); at = end + 1) {
        end = out.find('\n', at);
        FUZZ_CHECK(end != std::string::npos && json_syntax::isJsonText(out.substr(at, end - at)));
      }
    } else {
      FUZZ_CHECK(json_syntax::isJsonText(out));
    }
  }
  return 0;
}
