/*
 * Moves text between the program's UTF-8 strings and the system's standard streams, command line,
 * paths and error messages, with separate Windows and POSIX halves. On Windows, output picks its
 * route per handle: a console gets UTF-16 in pieces, anything else gets raw bytes. Both routes,
 * like the POSIX loop, go on after partial writes until all is out or a write fails. A failure on
 * standard output comes back as an error in the system's words, while one on standard error is
 * dropped.
 */
#include "os/console.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>

#include "text/utf16.h"
#else
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

#ifdef _WIN32

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 code units");

std::wstring utf8ToWide(std::string_view utf8) {
  std::u16string utf16 = utf8ToUtf16(utf8);
  return std::wstring(utf16.begin(), utf16.end());
}

std::wstring wideFilePath(std::string_view utf8) {
  std::wstring wide = utf8ToWide(utf8);
  constexpr size_t kShort = MAX_PATH - 12;  // CreateDirectoryW's own limit, the smallest
  if (wide.size() < kShort || wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\\\.\\")) return wide;
  // With no buffer the call returns the size needed, terminator included; the second call returns
  // the length without it. A result of `needed` or more therefore means the path no longer fitted,
  // and the path is returned as given.
  const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return wide;
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return wide;
  full.resize(length);
  // \\server\share loses its two leading backslashes and becomes \\?\UNC\server\share.
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

namespace {

// A console shows UTF-16 whatever its code page. The text goes in pieces
// that never split a surrogate pair. False when the console took less.
bool writeConsole(HANDLE h, std::string_view utf8) {
  const std::wstring wide = utf8ToWide(utf8);
  const wchar_t* p = wide.data();
  size_t left = wide.size();
  while (left > 0) {
    DWORD chunk = left > 8192 ? 8192 : static_cast<DWORD>(left);
    // If unit 8192 is a high surrogate, 8191 units go out and the pair starts the next piece. At
    // the end of the text nothing follows, so a lone surrogate is written as it is and the chunk
    // cannot shrink to 0.
    if (chunk < left && p[chunk - 1] >= 0xd800 && p[chunk - 1] <= 0xdbff) --chunk;
    DWORD written = 0;
    if (!WriteConsoleW(h, p, chunk, &written, nullptr) || written == 0) return false;
    p += written;
    left -= written;
  }
  return true;
}

// A pipe or a file gets the UTF-8 bytes as they are: no byte-order mark, no
// line-end translation (the C runtime's text mode is not involved). False
// when the pipe or file took less.
bool writeBytes(HANDLE h, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    DWORD chunk = left > (1u << 20) ? (1u << 20) : static_cast<DWORD>(left);
    DWORD written = 0;
    // Zero bytes written counts as failure, since the loop would otherwise never advance.
    if (!WriteFile(h, p, chunk, &written, nullptr) || written == 0) return false;
    p += written;
    left -= written;
  }
  return true;
}

bool writeHandle(HANDLE h, std::string_view utf8) {
  DWORD mode = 0;
  // GetConsoleMode succeeds only on a console handle, so it serves as the test; the mode itself is
  // not used.
  return GetConsoleMode(h, &mode) ? writeConsole(h, utf8) : writeBytes(h, utf8);
}

}  // namespace

std::string windowsErrorText(unsigned long code) {
  wchar_t* text = nullptr;
  // The system allocates the buffer, hence the pointer's address as argument and LocalFree below.
  // Inserts such as %1 stay as text because no arguments are passed for them.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::u16string words;
  if (length > 0 && text != nullptr) words.assign(text, text + length);
  if (text != nullptr) LocalFree(text);
  while (!words.empty() && (words.back() == u'\r' || words.back() == u'\n' || words.back() == u' ' ||
                            words.back() == u'.' || words.back() == u'\u3002')) {
    words.pop_back();
  }
  if (words.empty()) return "Windows error " + std::to_string(code);
  return utf16ToUtf8(words);
}

Result<void> writeStdout(std::string_view utf8) {
  HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
  if (h == INVALID_HANDLE_VALUE || h == nullptr) return fail("standard output is closed");
  if (!writeHandle(h, utf8)) return fail(windowsErrorText(GetLastError()));
  return {};
}

void writeStderr(std::string_view utf8) {
  HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
  if (h != INVALID_HANDLE_VALUE && h != nullptr) writeHandle(h, utf8);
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

namespace {

// Writes all of `bytes` to `fd`; 0, or the errno of the write that failed.
int writeAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write of 0 sets no errno, so EIO stands in; returning errno could report success.
    if (n == 0) return EIO;
    p += n;
    left -= static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace

Result<void> writeStdout(std::string_view utf8) {
  if (int error = writeAll(STDOUT_FILENO, utf8); error != 0) return fail(std::strerror(error));
  return {};
}

void writeStderr(std::string_view utf8) { (void)writeAll(STDERR_FILENO, utf8); }

std::vector<std::string> utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

#endif
