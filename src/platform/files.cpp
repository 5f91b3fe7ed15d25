#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#ifdef _WIN32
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

}  // namespace

Result<std::vector<uint8_t>> readWholeFile(const std::string& path) {
  errno = 0;
  std::unique_ptr<std::FILE, FileClose> f(openForReading(path));
  if (!f) return fail("open " + path + ": " + std::strerror(errno));
  std::vector<uint8_t> data;
  constexpr size_t kChunk = 64 * 1024;
  while (true) {
    size_t have = data.size();
    if (have > kMaxInputBytes) return fail("read " + path + ": input exceeds the 64 MiB limit");
    data.resize(have + kChunk);
    size_t got = std::fread(data.data() + have, 1, kChunk, f.get());
    data.resize(have + got);
    if (got < kChunk) {
      if (std::ferror(f.get())) return fail("read " + path + ": " + std::strerror(errno));
      if (std::feof(f.get())) break;
    }
  }
  if (data.size() > kMaxInputBytes) return fail("read " + path + ": input exceeds the 64 MiB limit");
  return data;
}
