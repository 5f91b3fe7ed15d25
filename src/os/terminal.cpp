/*
 * Tells whether a standard stream is a terminal and reads a line with echo off, once through
 * Windows console calls and once through POSIX ones. Both versions of readHiddenLine keep the same
 * order: refuse when standard input is no terminal, save its mode, turn echo off, show the prompt
 * on the terminal device, read one unit at a time up to the newline, then restore the mode. That
 * mode belongs to the terminal and outlives the call, so a return added between the change and the
 * restoring call would leave the user typing blind.
 */
#include "os/terminal.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "os/console.h"
#include "text/utf16.h"
#else
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#endif

#ifdef _WIN32

namespace {

bool isConsole(DWORD which) {
  HANDLE h = GetStdHandle(which);
  DWORD mode = 0;
  // GetConsoleMode succeeds only on a console handle, so its success is the test: a pipe or a file
  // fails it.
  return h != INVALID_HANDLE_VALUE && h != nullptr && GetConsoleMode(h, &mode);
}

void writeConsoleText(HANDLE out, std::string_view utf8) {
  const std::wstring wide = utf8ToWide(utf8);
  DWORD written = 0;
  WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
}

}  // namespace

bool stdinIsTerminal() { return isConsole(STD_INPUT_HANDLE); }
bool stdoutIsTerminal() { return isConsole(STD_OUTPUT_HANDLE); }

std::optional<std::string> readHiddenLine(std::string_view prompt) {
  if (!stdinIsTerminal()) return std::nullopt;
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  GetConsoleMode(in, &mode);
  // Line input lets the user correct the text before Enter hands it over.
  SetConsoleMode(in, (mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT);
  HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
  if (out != INVALID_HANDLE_VALUE) writeConsoleText(out, prompt);
  std::u16string line;
  line.reserve(256);  // no copies of a short password left behind by growth
  bool ended = false;
  wchar_t c = 0;
  DWORD read = 0;
  while (ReadConsoleW(in, &c, 1, &read, nullptr) && read == 1) {
    // Enter arrives as "\r\n"; the first half is dropped and the second ends the line.
    if (c == L'\r') continue;
    if (c == L'\n') {
      ended = true;
      break;
    }
    line.push_back(static_cast<char16_t>(c));
  }
  SetConsoleMode(in, mode);
  if (out != INVALID_HANDLE_VALUE) {
    writeConsoleText(out, "\n");
    CloseHandle(out);
  }
  std::string text = utf16ToUtf8(line);
  SecureZeroMemory(line.data(), line.size() * sizeof(char16_t));
  // Enter alone gives an empty string, while input that ends before any character gives nullopt;
  // "abc" cut off without a newline is still returned.
  if (!ended && text.empty()) return std::nullopt;
  return text;
}

#else

bool stdinIsTerminal() { return isatty(STDIN_FILENO) == 1; }
bool stdoutIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

namespace {

void writeTo(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    // A signal may interrupt the write before any byte went out, so it is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

std::optional<std::string> readHiddenLine(std::string_view prompt) {
  if (!stdinIsTerminal()) return std::nullopt;
  // Echo goes off before the prompt shows, so that nothing typed after it
  // is echoed or flushed. The prompt goes to the terminal itself; standard
  // input is read.
  termios saved{};
  const bool haveMode = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (haveMode) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // Canonical mode leaves line editing, such as backspace, to the terminal driver, so the loop
    // below sees only the finished line.
    quiet.c_lflag |= ICANON;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  const int tty = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (tty >= 0) writeTo(tty, prompt);
  std::string line;
  line.reserve(256);  // no copies of a short password left behind by growth
  bool ended = false;
  char c = 0;
  while (true) {
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (c == '\n') {
      ended = true;
      break;
    }
    line.push_back(c);
  }
  c = 0;
  if (haveMode) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  if (tty >= 0) {
    writeTo(tty, "\n");
    ::close(tty);
  }
  if (!ended && line.empty()) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

#endif
