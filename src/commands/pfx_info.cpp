// pfx-info: the certificates and keys of a PKCS#12 (PFX) file.
#include "commands/commands.h"
#include "commands/error_texts.h"
#include "commands/passwords.h"
#include "keys/pkcs12.h"
#include "keys/recognise.h"
#include "os/clock.h"
#include "os/files.h"

Findings pfxFindings(Findings f, Pkcs12File file) {
  f.pkcs12 = pkcs12Facts(std::move(file), secondsSinceEpoch());
  return f;
}

Findings cmdPfxInfo(const Options& options) {
  Findings f = findingsOfFile(options);
  auto read = readInputFile(options.filePath);
  if (!read) return failed(std::move(f), wrap("解析PFX文件失败", read.error()));
  const RecognisedFile file = recogniseFile(std::move(*read));
  // A file of a kind it is not: say what it is. One of no known kind is read
  // as PKCS#12, whose reader says what is wrong with it.
  if (file.kind != MaterialKind::pkcs12 && file.kind != MaterialKind::unknown) {
    Error other{"解析PFX文件失败: 不是 PKCS#12 文件", ErrorKind::malformedPkcs12};
    return failed(std::move(f), explainWrongKind(std::move(other), file.kind, "PKCS#12 文件"));
  }
  // No -p: the absent password first, as RFC 7292 tells it apart from "".
  auto pfx = openWithPassword<Pkcs12File>(givenPassword(options, PasswordFor::input), std::nullopt,
                                          [&](PasswordView password) -> Result<Pkcs12File> {
    auto opened = readPkcs12(file.items.front(), password, file.heldBesidesItem());
    if (!opened) return fail(std::move(opened.error()).within(ErrorKind::malformedPkcs12));
    return opened;
  });
  if (!pfx) return failed(std::move(f), wrap("解析PFX文件失败", pfx.error()));
  return pfxFindings(std::move(f), std::move(*pfx));
}
