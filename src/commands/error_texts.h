// What the newer commands say first when they fail, in Chinese: what
// happened and what to do. One table for every newer command, so that each
// says the same thing the same way; the reader's words (Error::message)
// follow in brackets, for whoever reports a fault. The 1.0 commands print
// their messages alone, as they always have.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "keys/recognise.h"

// How the passwords tried on a file were chosen.
enum class PasswordTry : uint8_t {
  given,            // -p (or another option naming a password)
  defaultPassword,  // the build's default, the first guess for containers and key files
  absent,           // no password at all: PKCS#12's first guess
  empty,            // the empty password: PKCS#12's second guess
  typed,            // typed at the prompt
};

// Why no password was typed, when none was.
enum class NotAsked : uint8_t {
  asked,       // -p gave it, or it was typed
  noTerminal,  // standard input is not a terminal
  endOfInput,  // the input ended at the prompt
};

// The words of a wrong password (or a damaged file: the two look alike):
// "密码错误，或文件已损坏 (已试: 默认密码)：请用 -p 指定密码" and the like.
// `option` names the option that gave the password (or that would).
Error explainWrongPassword(Error error, const std::vector<PasswordTry>& tried, NotAsked why, std::string_view option);

// The words of a file of another kind than the command reads: "这是 X.509
// 证书，不是 PKCS#12 文件：请用 cert-info 查看"; nothing for a file of no known
// kind, whose reader's words say what is wrong.
Error explainWrongKind(Error error, MaterialKind found, std::string_view wanted);

// The command that opens a kind of file, for the words above ("cert-info").
std::string_view commandFor(MaterialKind kind);

// The words of an error no layer has explained yet, by what it is: a file
// that cannot be read (missing, a folder, no permission, too large). Errors
// whose message needs nothing in front are left as they are.
Error explained(Error error);
