#include "os/console_owner.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "os/console.h"
#endif

bool ownsConsoleAlone(const ConsoleView& view) { return view.stdoutIsConsole && view.attachedProcesses == 1; }

bool isDroppedFile(size_t argumentCount, bool knownWord, const ConsoleView& view, bool fileExists) {
  return argumentCount == 1 && !knownWord && ownsConsoleAlone(view) && fileExists;
}

#ifdef _WIN32

namespace {

ConsoleView currentConsole() {
  ConsoleView view;
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  view.stdoutIsConsole = out != INVALID_HANDLE_VALUE && out != nullptr && GetConsoleMode(out, &mode);
  // The count of attached processes is returned even when it exceeds the
  // list's room; 0 means the call failed.
  DWORD ids[4];
  view.attachedProcesses = GetConsoleProcessList(ids, 4);
  return view;
}

// Waits for a key to be pressed on the console (keys typed before the notice
// appeared do not count).
void waitForKey() {
  HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) return;
  FlushConsoleInputBuffer(in);
  INPUT_RECORD record;
  DWORD read = 0;
  while (ReadConsoleInputW(in, &record, 1, &read) && read == 1) {
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) break;
  }
  CloseHandle(in);
}

}  // namespace

bool droppedOnProgram(const std::vector<std::string>& args, bool knownWord) {
  if (args.size() != 2) return false;
  const DWORD attributes = GetFileAttributesW(utf8ToWide(args[1]).c_str());
  const bool isFile = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  return isDroppedFile(args.size() - 1, knownWord, currentConsole(), isFile);
}

void holdOwnConsole() {
  if (!ownsConsoleAlone(currentConsole())) return;
  (void)writeStdout(kOwnConsoleNotice);
  waitForKey();
}

#else

bool droppedOnProgram(const std::vector<std::string>&, bool) { return false; }

void holdOwnConsole() {}

#endif
