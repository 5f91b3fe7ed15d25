// pfx-info: the certificates and keys of a PKCS#12 (PFX) file.
#include "commands/commands.h"
#include "commands/passwords.h"
#include "keys/pkcs12.h"
#include "os/clock.h"

Findings pfxFindings(Findings f, Pkcs12File file) {
  f.pkcs12 = pkcs12Facts(std::move(file), secondsSinceEpoch());
  return f;
}

Findings cmdPfxInfo(const Options& options) {
  Findings f = findingsOfFile(options);
  // No -p: the absent password first, as RFC 7292 tells it apart from "".
  auto file = openWithPassword<Pkcs12File>(options, std::nullopt, [&](PasswordView password) {
    return parsePkcs12File(options.filePath, password);
  });
  if (!file) return failed(std::move(f), wrap("解析PFX文件失败", file.error()));
  return pfxFindings(std::move(f), std::move(*file));
}
