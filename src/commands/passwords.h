// The password of a file that needs one, as the newer commands choose it:
// -p when given; otherwise a first guess (the build's default password for
// containers and key files, as 1.0 does; none for a PKCS#12 file); and when
// that is wrong and standard input is a terminal, the user is asked once,
// without echo. Not a terminal: the error says to give -p.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/error.h"
#include "commands/commands.h"
#include "os/terminal.h"

// What a password opens; nullptr is the absent password.
template <class T>
using Opener = std::function<Result<T>(const std::string* password)>;

// Whether an error says the password was wrong (a MAC, failed padding, a key
// that does not match its certificate).
bool isWrongPassword(const Error& error);

// The text typed at the prompt, or why there is none (no terminal, or the
// input ended before anything was typed). The caller wipes it.
std::expected<std::string, PromptEnd> askPassword();

// The error of a wrong guess when no password was typed: no one could be
// asked, or the input ended at the prompt.
Error needsPassword(Error error, PromptEnd why);

// Wipes a typed password.
void wipeText(std::string& text);

template <class T>
Result<T> openWithPassword(const Options& options, const std::string* firstGuess, const Opener<T>& open) {
  if (options.passwordGiven) return open(&options.password);
  auto result = open(firstGuess);
  if (result || !isWrongPassword(result.error())) return result;
  std::expected<std::string, PromptEnd> typed = askPassword();
  if (!typed) return fail(needsPassword(std::move(result.error()), typed.error()));
  auto again = open(&*typed);
  wipeText(*typed);
  return again;
}
