// Walking the folders that scan is given: every entry below them, each
// folder's entries in sorted order, told apart by what the file system says
// they are (a regular file, a folder, a link, a device...), never by name,
// and without opening any file. A symbolic link is never followed: what it
// names is either walked where it lies, outside the paths given, or a loop.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"

// Why an entry is not read.
enum class WalkSkip : uint8_t {
  linkOutside,  // a symbolic link to a file or folder outside the paths given
  linkInside,   // ... to one inside them, walked (or not) where it lies
  linkLoop,     // ... to a folder that holds the link, or links that lead back to themselves
  linkBroken,   // ... to nothing that exists
  link,         // a symbolic link, junction or other reparse point (Windows, where they are not looked into)
  device,       // a character or block device
  fifo,         // a named pipe
  socket,
  tooLarge,     // a regular file over the input limit (kMaxInputBytes)
  folderLoop,   // a folder met again below itself (a bind mount of an ancestor)
  other,        // any other kind of entry
};

struct WalkEntry {
  enum class Kind : uint8_t {
    file,     // a regular file, to be read
    skipped,  // not read: `skip` says why
    failed,   // not walked: `error` says why (a path given that does not exist, a folder that cannot be read)
  };
  // The path given, then the names below it, each joined with '/' ('\' on
  // Windows) as the folders hold them.
  std::string path = {};
  Kind kind = Kind::file;
  WalkSkip skip = WalkSkip::other;
  std::string linkTarget = {};  // a symbolic link's own text (its first 4 KiB)
  uint64_t size = 0;           // a regular file's size when it was walked
  std::optional<Error> error = {};  // failed: the system's words, with the file fault and path for the explanations
  bool named = false;  // a path given on the command line: opened as named, through links (failed: it could not be walked)
};

struct Walk {
  std::vector<WalkEntry> entries;  // in walk order: the paths in the order given, each folder depth first
  size_t foldersNotEntered = 0;    // folders below a folder given, not entered without `recursive`
};

// The entries of `paths`: a regular file given is one entry; a folder given
// gives its entries and, with `recursive`, those of every folder below it
// (never through a link). A folder that cannot be read is an entry that
// failed, and the walk goes on. `found`, when given, counts the entries as
// they are found (for a progress line read by another thread).
Walk walkPaths(const std::vector<std::string>& paths, bool recursive, std::atomic<size_t>* found = nullptr);
