#include "platform/console.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>

#include "platform/utf16.h"
#else
#include <unistd.h>

#include <cerrno>
#endif

#ifdef _WIN32

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 code units");

std::wstring utf8ToWide(std::string_view utf8) {
  std::u16string utf16 = utf8ToUtf16(utf8);
  return std::wstring(utf16.begin(), utf16.end());
}

namespace {

// A console shows UTF-16 whatever its code page. The text goes in pieces
// that never split a surrogate pair.
void writeConsole(HANDLE h, std::string_view utf8) {
  const std::wstring wide = utf8ToWide(utf8);
  const wchar_t* p = wide.data();
  size_t left = wide.size();
  while (left > 0) {
    DWORD chunk = left > 8192 ? 8192 : static_cast<DWORD>(left);
    if (chunk < left && p[chunk - 1] >= 0xd800 && p[chunk - 1] <= 0xdbff) --chunk;
    DWORD written = 0;
    if (!WriteConsoleW(h, p, chunk, &written, nullptr) || written == 0) return;
    p += written;
    left -= written;
  }
}

// A pipe or a file gets the UTF-8 bytes as they are: no byte-order mark, no
// line-end translation (the C runtime's text mode is not involved).
void writeBytes(HANDLE h, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    DWORD chunk = left > (1u << 20) ? (1u << 20) : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteFile(h, p, chunk, &written, nullptr) || written == 0) return;  // nowhere left to report to
    p += written;
    left -= written;
  }
}

}  // namespace

void writeStdout(std::string_view utf8) {
  HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
  if (h == INVALID_HANDLE_VALUE || h == nullptr) return;
  DWORD mode = 0;
  if (GetConsoleMode(h, &mode)) {
    writeConsole(h, utf8);
  } else {
    writeBytes(h, utf8);
  }
}

std::vector<std::string> utf8Arguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) {
    std::wstring_view w(wide[i]);
    args.push_back(utf16ToUtf8(std::u16string(w.begin(), w.end())));
  }
  LocalFree(wide);
  return args;
}

#else

void writeStdout(std::string_view utf8) {
  const char* p = utf8.data();
  size_t left = utf8.size();
  while (left > 0) {
    ssize_t n = ::write(STDOUT_FILENO, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // nowhere left to report to
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
}

std::vector<std::string> utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

#endif
