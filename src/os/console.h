// Standard output and the command line. On a Windows console, text goes
// through the wide-character interface; elsewhere (pipes, files, other
// systems) the UTF-8 bytes go out unchanged.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

// Writes all of `utf8` to standard output; an error that says why (the
// system's words, "No space left on device") when it could not be written
// whole.
Result<void> writeStdout(std::string_view utf8);

// Writes `utf8` to standard error as well as it can. Kept for the one message
// that cannot go to standard output: that standard output failed.
void writeStderr(std::string_view utf8);

// The process arguments as UTF-8 texts (program name first). On Windows they
// are read from the UTF-16 command line, whatever the code page.
std::vector<std::string> utf8Arguments(int argc, char** argv);

#ifdef _WIN32
// A UTF-8 text as the wide string Windows interfaces take.
std::wstring utf8ToWide(std::string_view utf8);

// A file or folder path as the wide file interfaces take it: as it is when
// short, and from MAX_PATH on (less the room a folder's "\*" and its names
// need) in the extended form "\\?\C:\..." or "\\?\UNC\server\share\...",
// made absolute, which has no such limit.
std::wstring wideFilePath(std::string_view utf8);

// The system's words for a Windows error code (a DWORD), in the system's
// language, without the closing full stop; "Windows error N" when it has none.
std::string windowsErrorText(unsigned long code);
#endif
