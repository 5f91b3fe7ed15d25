// The terminal a user sits at: whether the standard streams are one, and
// reading a password from it without echo.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

// Whether standard input is a terminal (a Windows console, a Linux tty).
bool stdinIsTerminal();
// Whether standard output is a terminal: binary output is not written there.
bool stdoutIsTerminal();
// Whether standard error is a terminal: scan's progress line is shown only there.
bool stderrIsTerminal();

// Why a prompt gave no line.
enum class PromptEnd : uint8_t {
  noTerminal,  // standard input is not a terminal: no one could be asked
  endOfInput,  // the input ended before anything was typed (Ctrl-D at a Linux terminal)
};

// Shows `prompt` on the terminal (never on standard output or standard
// error, which may be redirected), reads one line with echo turned off, and
// ends the line the user could not see. The caller wipes the text it gets.
// On Linux, a prompt stopped (Ctrl-Z) and resumed (fg) turns echo off again,
// whatever the shell did to the terminal meanwhile, and shows itself anew;
// the handler of SIGCONT it sets for that is put back when it returns.
std::expected<std::string, PromptEnd> readHiddenLine(std::string_view prompt);
