#include "os/files.h"

#include <sys/stat.h>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/owned.h"
#include "text/quote.h"

#ifdef _WIN32
#include "os/console.h"
#endif

namespace {

void closeFile(std::FILE* f) { std::fclose(f); }
using File = Owned<std::FILE, closeFile>;

std::FILE* openForReading(const std::string& path) {
#ifdef _WIN32
  return _wfopen(wideFilePath(path).c_str(), L"rb");
#else
  return std::fopen(path.c_str(), "rb");
#endif
}

#ifdef _WIN32
// Windows will not open a directory at all, where other systems open it and
// then fail to read it; the message is made the same on every system.
bool isDirectory(const std::string& path) {
  struct _stat64 st;
  return _wstat64(wideFilePath(path).c_str(), &st) == 0 && (st.st_mode & _S_IFDIR) != 0;
}
#endif

// A regular file's size (at most the input limit), so that the buffer is
// allocated once; 0 when unknown, as for pipes and devices.
size_t sizeHint(std::FILE* f) {
#ifdef _WIN32
  struct _stat64 st;
  if (_fstat64(_fileno(f), &st) != 0 || (st.st_mode & _S_IFREG) == 0) return 0;
#else
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
#endif
  if (st.st_size <= 0) return 0;
  return static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(st.st_size), kMaxInputBytes));
}

FileFault faultOf(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return FileFault::notFound;
    case EISDIR: return FileFault::isDirectory;
    case EACCES:
    case EPERM: return FileFault::noPermission;
    default: return FileFault::other;
  }
}

// "open x: reason", the path's control characters escaped.
std::unexpected<Error> readFailure(std::string_view operation, const std::string& path, std::string_view reason,
                                   FileFault fault, ErrorKind kind = ErrorKind::fileUnreadable) {
  std::string m(operation);
  m += ' ';
  m += escapeControls(path);
  m += ": ";
  m += reason;
  Error e{std::move(m), kind};
  e.fileFault = fault;
  e.path = path;
  return fail(std::move(e));
}

constexpr std::string_view kTooLarge = "input exceeds the 64 MiB limit";
constexpr std::string_view kNotRegular = "not a regular file";

// `path` opened for reading, or why it could not be.
Result<File> openFile(const std::string& path) {
  errno = 0;
  File f(openForReading(path));
  if (f) return f;
  const int openError = errno;
#ifdef _WIN32
  if (isDirectory(path)) return readFailure("read", path, std::strerror(EISDIR), FileFault::isDirectory);
#endif
  return readFailure("open", path, std::strerror(openError), faultOf(openError));
}

// The bytes of the open file `f`, to its end or the input limit.
Result<SecureBytes> readOpenFile(std::FILE* f, const std::string& path) {
  SecureBytes data;
  constexpr size_t kChunk = 64 * 1024;
  // A regular file in one piece of its size and a byte more, which finds its
  // end (a buffer no larger than the file touches no more pages than it
  // needs); a pipe or a device, or a file that grew, 64 KiB at a time.
  const size_t hint = sizeHint(f);
  size_t piece = hint > 0 ? hint + 1 : kChunk;
  data.reserve(piece);
  while (true) {
    size_t have = data.size();
    if (have > kMaxInputBytes) return readFailure("read", path, kTooLarge, FileFault::tooLarge, ErrorKind::limitExceeded);
    data.resize(have + piece);
    size_t got = std::fread(data.data() + have, 1, piece, f);
    data.resize(have + got);
    const bool shortRead = got < piece;
    piece = kChunk;
    if (shortRead) {
      if (std::ferror(f)) {
        const int readError = errno;
        return readFailure("read", path, std::strerror(readError), faultOf(readError));
      }
      if (std::feof(f)) break;
    }
  }
  if (data.size() > kMaxInputBytes) return readFailure("read", path, kTooLarge, FileFault::tooLarge, ErrorKind::limitExceeded);
  return data;
}

}  // namespace

Result<SecureBytes> readWholeFile(const std::string& path) {
  auto f = openFile(path);
  if (!f) return std::unexpected(f.error());
  return readOpenFile(f->get(), path);
}

Result<SecureBytes> readInputFile(const std::string& path) {
  auto file = readWholeFile(path);
  if (!file) return std::unexpected(wrap("读取文件失败", file.error()));
  return file;
}

Result<uint64_t> streamFile(const std::string& path, uint64_t limit, const std::function<void(Bytes)>& consume) {
  auto opened = openFile(path);
  if (!opened) return std::unexpected(opened.error());
  const File f = std::move(*opened);
  SecureBytes piece(kStreamPieceBytes);
  uint64_t total = 0;
  while (true) {
    const size_t got = std::fread(piece.data(), 1, piece.size(), f.get());
    if (limit > 0 && got > limit - total) {
      const std::string words = "input exceeds the " + std::to_string(limit >> 20) + " MiB limit";
      return readFailure("read", path, words, FileFault::tooLarge, ErrorKind::limitExceeded);
    }
    total += got;
    if (got > 0) consume(Bytes(piece).first(got));
    if (got < piece.size()) {
      if (std::ferror(f.get())) {
        const int readError = errno;
        return readFailure("read", path, std::strerror(readError), faultOf(readError));
      }
      if (std::feof(f.get())) break;
    }
  }
  return total;
}

// ---- a file that a walk found ----

namespace {

std::unexpected<Error> foundFileFailure(std::string_view operation, const std::string& path, std::string_view reason,
                                        FileFault fault, ErrorKind kind = ErrorKind::fileUnreadable) {
  return fail(wrap("读取文件失败", readFailure(operation, path, reason, fault, kind).error()));
}

}  // namespace

Result<SecureBytes> readFoundFile(const std::string& path, bool throughLink) {
  errno = 0;
#ifdef _WIN32
  (void)throughLink;  // a walk does not enter reparse points; a path named on the command line is opened as named
  auto opened = openFile(path);
  if (!opened) return std::unexpected(wrap("读取文件失败", opened.error()));
  const File f = std::move(*opened);
  struct _stat64 st;
  const bool regular = _fstat64(_fileno(f.get()), &st) == 0 && (st.st_mode & _S_IFREG) != 0;
#else
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (throughLink ? 0 : O_NOFOLLOW));
  if (fd < 0) {
    const int openError = errno;
    return foundFileFailure("open", path, std::strerror(openError), faultOf(openError));
  }
  File f(fdopen(fd, "rb"));
  if (!f) {
    const int openError = errno;
    ::close(fd);
    return foundFileFailure("open", path, std::strerror(openError), faultOf(openError));
  }
  struct stat st;
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
#endif
  if (!regular) return foundFileFailure("read", path, kNotRegular, FileFault::other);
  if (static_cast<uint64_t>(st.st_size) > kMaxInputBytes) {
    return foundFileFailure("read", path, kTooLarge, FileFault::tooLarge, ErrorKind::limitExceeded);
  }
  auto data = readOpenFile(f.get(), path);
  if (!data) return std::unexpected(wrap("读取文件失败", data.error()));
  return data;
}
