// The password of a file that needs one, as the newer commands choose it:
// -p when given; otherwise a first guess (the build's default password for
// containers and key files, as 1.0 does; none for a PKCS#12 file, whose
// reader then tries the empty one too); and when that is wrong and standard
// input is a terminal, the user is asked once, without echo. A password that
// stays wrong is explained (error_texts.h) with what was tried.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/error.h"
#include "commands/commands.h"
#include "commands/error_texts.h"
#include "os/terminal.h"

// What a password opens.
template <class T>
using Opener = std::function<Result<T>(PasswordView password)>;

// Whether an error says the password was wrong (a MAC, failed padding, a key
// that does not match its certificate).
bool isWrongPassword(const Error& error);

// The text typed at the prompt, or why there is none (no terminal, or the
// input ended before anything was typed). The caller wipes it.
std::expected<std::string, PromptEnd> askPassword();

// Wipes a typed password.
void wipeText(std::string& text);

// Which file option a password is for: the main input (-f, and --key of show
// and export), --cert or --issuer.
enum class PasswordFor { input, cert, issuer };

// The password given for that file: its own option (--cert-pass,
// --issuer-pass) when given, else -p; `text` nullptr when neither was.
struct GivenPassword {
  const std::string* text = nullptr;
  std::string_view option = "-p";  // the option that gave it (or that would)
};
GivenPassword givenPassword(const Options& options, PasswordFor file);

template <class T>
Result<T> openWithPassword(GivenPassword password, PasswordView firstGuess, const Opener<T>& open) {
  std::vector<PasswordTry> tried;
  const auto explainedFailure = [&](Result<T> result, NotAsked why) -> Result<T> {
    if (result || !isWrongPassword(result.error())) return result;
    return fail(explainWrongPassword(std::move(result.error()), tried, why, password.option));
  };
  const std::string* given = password.text;
  if (given) {
    // A PKCS#12 file takes an empty password in both its forms.
    tried = given->empty() && !firstGuess.present() ? std::vector{PasswordTry::empty, PasswordTry::absent}
                                                     : std::vector{PasswordTry::given};
    return explainedFailure(open(*given), NotAsked::asked);
  }
  tried = firstGuess.present() ? std::vector{PasswordTry::defaultPassword}
                               : std::vector{PasswordTry::absent, PasswordTry::empty};
  auto result = open(firstGuess);
  if (result || !isWrongPassword(result.error())) return result;
  std::expected<std::string, PromptEnd> typed = askPassword();
  if (!typed) {
    return explainedFailure(std::move(result),
                            typed.error() == PromptEnd::endOfInput ? NotAsked::endOfInput : NotAsked::noTerminal);
  }
  tried.push_back(PasswordTry::typed);
  auto again = open(*typed);
  wipeText(*typed);
  return explainedFailure(std::move(again), NotAsked::asked);
}
