/*
 * Reads a file into memory chunk by chunk up to kMaxInputBytes, with FileClose closing it on each
 * return; failures become messages naming the operation and the path.
 */
#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#ifdef _WIN32
#include <sys/stat.h>

#include "platform/console.h"
#endif

namespace {

struct FileClose {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

std::FILE* openForReading(const std::string& path) {
#ifdef _WIN32
  return _wfopen(utf8ToWide(path).c_str(), L"rb");
#else
  return std::fopen(path.c_str(), "rb");
#endif
}

#ifdef _WIN32
// Windows will not open a directory at all, where other systems open it and
// then fail to read it; the message is made the same on every system.
bool isDirectory(const std::string& path) {
  struct _stat64 st;
  return _wstat64(utf8ToWide(path).c_str(), &st) == 0 && (st.st_mode & _S_IFDIR) != 0;
}
#endif

}  // namespace

Result<std::vector<uint8_t>> readWholeFile(const std::string& path) {
  errno = 0;
  std::unique_ptr<std::FILE, FileClose> f(openForReading(path));
  if (!f) {
    // Saved at once, because the calls that follow may overwrite errno.
    const int openError = errno;
#ifdef _WIN32
    if (isDirectory(path)) return fail("read " + path + ": " + std::strerror(EISDIR));
#endif
    return fail("open " + path + ": " + std::strerror(openError));
  }
  std::vector<uint8_t> data;
  constexpr size_t kChunk = 64 * 1024;
  while (true) {
    size_t have = data.size();
    // Checked before growing, so the buffer never exceeds the limit by more than two chunks.
    if (have > kMaxInputBytes) return fail("read " + path + ": input exceeds the 64 MiB limit");
    data.resize(have + kChunk);
    size_t got = std::fread(data.data() + have, 1, kChunk, f.get());
    data.resize(have + got);
    // A short read alone does not end the loop; only an error or the end of the file does.
    if (got < kChunk) {
      if (std::ferror(f.get())) return fail("read " + path + ": " + std::strerror(errno));
      if (std::feof(f.get())) break;
    }
  }
  // Catches an excess found in the last chunk: at 64 MiB plus one byte the check in the loop still
  // passes, then one byte is read and the loop ends.
  if (data.size() > kMaxInputBytes) return fail("read " + path + ": input exceeds the 64 MiB limit");
  return data;
}
