// The command line: usage text, option parsing and command dispatch.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/commands.h"

// The option values of a 1.0 command from the arguments after the command
// word; nullopt when a help option was met (the caller prints the usage text,
// status 0).
std::optional<Options> parseArgs(std::span<const std::string> args);

// Whether `word` is a command word or a help word of the command line.
bool isCommandWord(std::string_view word);

// What a run writes: standard output, and standard error (only the error
// line of a command whose output is data: export, keygen, csr, so that a
// failure never lands in the file standard output goes to; and a note under
// such output that its reader must see, as export --to sm2's). `out` may
// hold an exported key: the caller wipes it once written.
struct RunOutput {
  std::string out;
  std::string err;
};

// Runs the command named by args[1] (args[0] is the program) and returns the
// exit status, its output appended to `output`. The secret option values are
// wiped before it returns.
int run(const std::vector<std::string>& args, RunOutput& output);
