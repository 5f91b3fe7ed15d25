#include "commands/passwords.h"

#include "crypto/secure_bytes.h"
#include "os/terminal.h"

bool isWrongPassword(const Error& error) {
  return error.kind == ErrorKind::wrongPassword || error.kind == ErrorKind::decryptionFailed ||
         error.kind == ErrorKind::keyMismatch;
}

std::expected<std::string, PromptEnd> askPassword() { return readHiddenLine("请输入密码: "); }

Error needsPassword(Error error, PromptEnd why) {
  if (why == PromptEnd::endOfInput) {
    error.message += "（未输入密码: 在密码提示处输入已结束，请重新运行并输入密码，或用 -p 指定密码）";
  } else {
    error.message += "（未用 -p 给出密码，且标准输入不是终端，无法询问：请用 -p 指定密码）";
  }
  return error;
}

void wipeText(std::string& text) { wipeString(text); }
