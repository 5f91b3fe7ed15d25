/*
 * Supplies the parts openWithPassword builds on: which errors justify another try, the hidden
 * prompt, the wipe, and which option's password applies to a file.
 */
#include "commands/passwords.h"

#include "base/secure_bytes.h"
#include "os/terminal.h"

bool isWrongPassword(const Error& error) {
  return error.kind == ErrorKind::wrongPassword || error.kind == ErrorKind::decryptionFailed ||
         error.kind == ErrorKind::keyMismatch;
}

std::expected<std::string, PromptEnd> askPassword() { return readHiddenLine("请输入密码: "); }

void wipeText(std::string& text) { wipeString(text); }

// The result points into options, which must outlive it.
GivenPassword givenPassword(const Options& options, PasswordFor file) {
  if (file == PasswordFor::cert && options.certPass) return {&*options.certPass, "--cert-pass"};
  if (file == PasswordFor::issuer && options.issuerPass) return {&*options.issuerPass, "--issuer-pass"};
  // passwordGiven decides, not the text: without -p, options.password can still hold the default
  // that openFile uses as first guess.
  return {options.passwordGiven ? &options.password : nullptr, "-p"};
}
