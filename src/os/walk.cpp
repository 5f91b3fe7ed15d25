#include "os/walk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "os/files.h"
#include "text/quote.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "os/console.h"
#include "text/utf16.h"
#else
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#endif

namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
bool endsWithSeparator(const std::string& path) { return path.ends_with('\\') || path.ends_with('/'); }
#else
constexpr char kSeparator = '/';
bool endsWithSeparator(const std::string& path) { return path.ends_with('/'); }
#endif

std::string joined(const std::string& folder, const std::string& name) {
  return endsWithSeparator(folder) ? folder + name : folder + kSeparator + name;
}

// "open x: reason", the path's control characters escaped, with the fault
// and the path for the explanations of the newer commands.
Error walkError(std::string_view operation, const std::string& path, std::string_view reason, FileFault fault) {
  Error e{std::string(operation) + " " + escapeControls(path) + ": " + std::string(reason), ErrorKind::fileUnreadable};
  e.fileFault = fault;
  e.path = path;
  return e;
}

// What a walk collects, in order.
class Collector {
 public:
  Collector(std::atomic<size_t>* found) : found_(found) {}
  void add(WalkEntry entry) {
    walk.entries.push_back(std::move(entry));
    if (found_) found_->fetch_add(1, std::memory_order_relaxed);
  }
  void file(const std::string& path, uint64_t size, bool named) {
    WalkEntry e{.path = path, .size = size, .named = named};
    if (size > kMaxInputBytes) {
      e.kind = WalkEntry::Kind::skipped;
      e.skip = WalkSkip::tooLarge;
    }
    add(std::move(e));
  }
  void skipped(const std::string& path, WalkSkip why, std::string linkTarget = {}) {
    add(WalkEntry{.path = path, .kind = WalkEntry::Kind::skipped, .skip = why, .linkTarget = std::move(linkTarget)});
  }
  void failed(const std::string& path, Error error, bool named = false) {
    add(WalkEntry{.path = path, .kind = WalkEntry::Kind::failed, .error = std::move(error), .named = named});
  }

  Walk walk;

 private:
  std::atomic<size_t>* found_;
};

}  // namespace

#ifdef _WIN32

namespace {

FileFault faultOf(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME: return FileFault::notFound;
    case ERROR_ACCESS_DENIED: return FileFault::noPermission;
    default: return FileFault::other;
  }
}

Error lastError(std::string_view operation, const std::string& path) {
  const DWORD code = GetLastError();
  return walkError(operation, path, windowsErrorText(code), faultOf(code));
}

struct Listed {
  std::string name;
  DWORD attributes = 0;
  uint64_t size = 0;
};

// The entries of a folder, sorted by their names' UTF-8 octets.
std::optional<std::vector<Listed>> listFolder(const std::string& path, Collector& out, bool named = false) {
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(wideFilePath(joined(path, "*")).c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return std::vector<Listed>{};  // no entries at all
    out.failed(path, lastError("open", path), named);
    return std::nullopt;
  }
  std::vector<Listed> names;
  do {
    const std::wstring_view wide(data.cFileName);
    if (wide == L"." || wide == L"..") continue;
    names.push_back({utf16ToUtf8(std::u16string(wide.begin(), wide.end())), data.dwFileAttributes,
                     (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow});
  } while (FindNextFileW(h, &data));
  const DWORD ended = GetLastError();
  FindClose(h);
  if (ended != ERROR_NO_MORE_FILES) {
    out.failed(path, lastError("read", path), named);
    return std::nullopt;
  }
  std::ranges::sort(names, {}, &Listed::name);
  return names;
}

struct Frame {
  std::string path;
  std::vector<Listed> names;
  size_t next = 0;
};

void walkFolder(const std::string& root, bool recursive, Collector& out) {
  std::vector<Frame> stack;
  auto listed = listFolder(root, out, true);
  if (!listed) return;
  stack.push_back({root, std::move(*listed)});
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.names.size()) {
      stack.pop_back();
      continue;
    }
    const Listed entry = top.names[top.next++];
    const std::string path = joined(top.path, entry.name);
    if ((entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      out.skipped(path, WalkSkip::link);
    } else if ((entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      if (!recursive) {
        ++out.walk.foldersNotEntered;
        continue;
      }
      auto below = listFolder(path, out);
      if (below) stack.push_back({path, std::move(*below)});
    } else if ((entry.attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
      out.skipped(path, WalkSkip::device);
    } else {
      out.file(path, entry.size, false);
    }
  }
}

}  // namespace

Walk walkPaths(const std::vector<std::string>& paths, bool recursive, std::atomic<size_t>* found) {
  Collector out(found);
  for (const std::string& path : paths) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(wideFilePath(path).c_str(), GetFileExInfoStandard, &data)) {
      out.failed(path, lastError("open", path), true);
    } else if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      walkFolder(path, recursive, out);
    } else {
      out.file(path, (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow, true);
    }
  }
  return std::move(out.walk);
}

#else

namespace {

constexpr size_t kMaxLinkText = 4096;

Error errnoError(std::string_view operation, const std::string& path, int error) {
  FileFault fault = FileFault::other;
  if (error == ENOENT || error == ENOTDIR) fault = FileFault::notFound;
  if (error == EACCES || error == EPERM) fault = FileFault::noPermission;
  return walkError(operation, path, std::strerror(error), fault);
}

std::optional<std::string> realPath(const std::string& path, int* error = nullptr) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) {
    if (error) *error = errno;
    return std::nullopt;
  }
  std::string out(resolved);
  std::free(resolved);
  return out;
}

// Whether `path` is `folder` or lies below it (both real paths).
bool within(const std::string& path, const std::string& folder) {
  if (folder == "/") return true;
  return path == folder || (path.starts_with(folder) && path[folder.size()] == '/');
}

// The paths given, as real paths: what a link may name without leading out.
struct Tree {
  std::vector<std::string> folders;
  std::vector<std::string> files;
  bool holds(const std::string& real) const {
    return std::ranges::any_of(folders, [&](const std::string& f) { return within(real, f); }) ||
           std::ranges::find(files, real) != files.end();
  }
};

struct Frame {
  std::string path;
  std::string real;  // the folder's real path
  std::vector<std::string> names;
  size_t next = 0;
  dev_t device = 0;
  ino_t inode = 0;
};

// The entries of a folder, sorted by their names' octets.
std::optional<std::vector<std::string>> listFolder(const std::string& path, Collector& out, bool named) {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) {
    out.failed(path, errnoError("open", path, errno), named);
    return std::nullopt;
  }
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* d = ::readdir(dir)) {
    const std::string_view name(d->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
    errno = 0;
  }
  const int error = errno;
  ::closedir(dir);
  if (error != 0) {
    out.failed(path, errnoError("read", path, error), named);
    return std::nullopt;
  }
  std::ranges::sort(names);
  return names;
}

// A symbolic link, told by where it leads; never followed.
void link(const std::string& path, const Frame& folder, const Tree& tree, Collector& out) {
  char text[kMaxLinkText];
  const ssize_t length = ::readlink(path.c_str(), text, sizeof text);
  std::string target = length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string();
  int error = 0;
  const auto real = realPath(path, &error);
  if (!real) {
    out.skipped(path, error == ELOOP ? WalkSkip::linkLoop : WalkSkip::linkBroken, std::move(target));
    return;
  }
  struct stat st;
  const bool folderTarget = ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  if (folderTarget && within(folder.real, *real)) {
    out.skipped(path, WalkSkip::linkLoop, std::move(target));
    return;
  }
  out.skipped(path, tree.holds(*real) ? WalkSkip::linkInside : WalkSkip::linkOutside, std::move(target));
}

WalkSkip kindSkipped(mode_t mode) {
  if (S_ISCHR(mode) || S_ISBLK(mode)) return WalkSkip::device;
  if (S_ISFIFO(mode)) return WalkSkip::fifo;
  if (S_ISSOCK(mode)) return WalkSkip::socket;
  return WalkSkip::other;
}

std::optional<Frame> openFrame(const std::string& path, const struct stat& st, Collector& out, bool named = false) {
  auto names = listFolder(path, out, named);
  if (!names) return std::nullopt;
  return Frame{path, realPath(path).value_or(path), std::move(*names), 0, st.st_dev, st.st_ino};
}

void walkFolder(const std::string& root, const struct stat& rootStat, bool recursive, const Tree& tree,
                Collector& out) {
  std::vector<Frame> stack;
  auto first = openFrame(root, rootStat, out, true);
  if (!first) return;
  stack.push_back(std::move(*first));
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.names.size()) {
      stack.pop_back();
      continue;
    }
    const std::string path = joined(top.path, top.names[top.next++]);
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
      out.failed(path, errnoError("stat", path, errno));
    } else if (S_ISLNK(st.st_mode)) {
      link(path, top, tree, out);
    } else if (S_ISREG(st.st_mode)) {
      out.file(path, static_cast<uint64_t>(st.st_size), false);
    } else if (!S_ISDIR(st.st_mode)) {
      out.skipped(path, kindSkipped(st.st_mode));
    } else if (!recursive) {
      ++out.walk.foldersNotEntered;
    } else if (std::ranges::any_of(stack, [&](const Frame& f) { return f.device == st.st_dev && f.inode == st.st_ino; })) {
      out.skipped(path, WalkSkip::folderLoop);
    } else if (auto below = openFrame(path, st, out)) {
      stack.push_back(std::move(*below));  // `top` is not used after this
    }
  }
}

}  // namespace

Walk walkPaths(const std::vector<std::string>& paths, bool recursive, std::atomic<size_t>* found) {
  Tree tree;
  for (const std::string& path : paths) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) continue;
    if (auto real = realPath(path)) (S_ISDIR(st.st_mode) ? tree.folders : tree.files).push_back(std::move(*real));
  }
  Collector out(found);
  for (const std::string& path : paths) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
      out.failed(path, errnoError("stat", path, errno), true);
    } else if (S_ISDIR(st.st_mode)) {
      walkFolder(path, st, recursive, tree, out);
    } else if (S_ISREG(st.st_mode)) {
      out.file(path, static_cast<uint64_t>(st.st_size), true);
    } else {
      out.skipped(path, kindSkipped(st.st_mode));
    }
  }
  return std::move(out.walk);
}

#endif
