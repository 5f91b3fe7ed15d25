#include "os/terminal.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "os/console.h"
#include "text/utf16.h"
#else
#include <fcntl.h>
#include <signal.h>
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
bool stderrIsTerminal() { return isConsole(STD_ERROR_HANDLE); }

std::expected<std::string, PromptEnd> readHiddenLine(std::string_view prompt) {
  if (!stdinIsTerminal()) return std::unexpected(PromptEnd::noTerminal);
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  GetConsoleMode(in, &mode);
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
  if (!ended && text.empty()) return std::unexpected(PromptEnd::endOfInput);
  return text;
}

#else

bool stdinIsTerminal() { return isatty(STDIN_FILENO) == 1; }
bool stdoutIsTerminal() { return isatty(STDOUT_FILENO) == 1; }
bool stderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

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

// What a resumed prompt puts back: the no-echo settings and the prompt.
// Set before the SIGCONT handler is, and only read by it.
struct Resumed {
  termios quiet{};
  bool haveMode = false;
  int tty = -1;
  const char* prompt = nullptr;
  size_t promptSize = 0;
};
Resumed gResumed;

// A shell that stopped the prompt (Ctrl-Z) gives the terminal its own
// settings, echo on, and keeps them when it resumes it (fg): echo goes off
// again and the prompt shows anew. Only async-signal-safe calls.
void onContinue(int) {
  const int saved = errno;
  if (gResumed.haveMode) tcsetattr(STDIN_FILENO, TCSANOW, &gResumed.quiet);
  if (gResumed.tty >= 0) {
    const char* p = gResumed.prompt;
    size_t left = gResumed.promptSize;
    while (left > 0) {
      const ssize_t n = ::write(gResumed.tty, p, left);
      if (n <= 0) break;
      p += n;
      left -= static_cast<size_t>(n);
    }
  }
  errno = saved;
}

}  // namespace

std::expected<std::string, PromptEnd> readHiddenLine(std::string_view prompt) {
  if (!stdinIsTerminal()) return std::unexpected(PromptEnd::noTerminal);
  // Echo goes off before the prompt shows, so that nothing typed after it
  // is echoed or flushed. The prompt goes to the terminal itself; standard
  // input is read.
  termios saved{};
  const bool haveMode = tcgetattr(STDIN_FILENO, &saved) == 0;
  termios quiet = saved;
  if (haveMode) {
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ICANON;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  const int tty = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  gResumed = Resumed{quiet, haveMode, tty, prompt.data(), prompt.size()};
  struct sigaction onResume {};
  struct sigaction previous {};
  onResume.sa_handler = onContinue;
  sigemptyset(&onResume.sa_mask);
  onResume.sa_flags = SA_RESTART;
  const bool handled = sigaction(SIGCONT, &onResume, &previous) == 0;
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
  if (handled) sigaction(SIGCONT, &previous, nullptr);
  gResumed = Resumed{};
  if (haveMode) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  if (tty >= 0) {
    writeTo(tty, "\n");
    ::close(tty);
  }
  if (!ended && line.empty()) return std::unexpected(PromptEnd::endOfInput);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

#endif
