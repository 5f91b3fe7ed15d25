// The terminal a user sits at: whether the standard streams are one, and
// reading a password from it without echo.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Whether standard input is a terminal (a Windows console, a Linux tty).
bool stdinIsTerminal();
// Whether standard output is a terminal: binary output is not written there.
bool stdoutIsTerminal();

// Shows `prompt` on the terminal (never on standard output or standard
// error, which may be redirected), reads one line with echo turned off, and
// ends the line the user could not see. nullopt when standard input is not a
// terminal or the input ended. The caller wipes the text it gets.
std::optional<std::string> readHiddenLine(std::string_view prompt);
