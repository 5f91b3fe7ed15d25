// What every handler does with its findings.
#include "commands/commands.h"

#include "display/keys.h"

// Findings gathered before the error, such as the file name, are kept beside it.
Findings failed(Findings findings, Error error) {
  findings.error = std::move(error);
  return findings;
}

Error missingOption(std::string words) { return Error{std::move(words), ErrorKind::missingOption}; }

Findings findingsOfFile(const Options& options) {
  Findings f;
  // An empty path leaves the file unset.
  if (!options.filePath.empty()) f.file = options.filePath;
  return f;
}

Findings findingsOfKeyInput(const Options& options) {
  Findings f = findingsOfFile(options);
  f.keyFromHex = !options.keyHex.empty();
  // The typed key wins over -f, as in openInput.
  if (f.keyFromHex) f.file.reset();
  return f;
}
