// Bounded whole-file reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "base/secure_bytes.h"

// Inputs larger than this are refused rather than read without bound.
inline constexpr size_t kMaxInputBytes = size_t{64} << 20;

// The file's bytes are held in a wiping buffer (a key file's are a secret).
// Reads the whole file at `path` (a regular file, a device or a pipe that
// ends). Errors name the operation and the path, its control characters
// escaped (escapeControls): "open x: No such file or directory", "read x:
// input exceeds the 64 MiB limit".
Result<SecureBytes> readWholeFile(const std::string& path);

// readWholeFile for a loader: its error carries the loaders' own words in
// front, "读取文件失败: open x: No such file or directory".
Result<SecureBytes> readInputFile(const std::string& path);

// The pieces streamFile hands on: at most this many bytes each.
inline constexpr size_t kStreamPieceBytes = size_t{64} << 10;

// Reads the file at `path` (a regular file, a device or a pipe that ends) of
// any size piece by piece, each piece given to `consume` as it is read and
// held no longer: for data hashed as it is read, in flat memory. With a
// `limit` above 0, a file longer than that many bytes stops the read with
// the error "read x: input exceeds the N MiB limit" (kind limitExceeded,
// fault tooLarge) once the limit is passed, nothing past it handed on.
// Gives the number of bytes read; the errors otherwise readWholeFile's. The
// pieces pass through a wiping buffer.
Result<uint64_t> streamFile(const std::string& path, uint64_t limit, const std::function<void(Bytes)>& consume);
// A file that a walk of folders found (os/walk.h), read as readInputFile
// reads it, "读取文件失败: " in front of its errors: opened without waiting
// (a FIFO put in its place since has no writer to wait for) and, unless
// `throughLink` (a path named on the command line), without following a
// symbolic link put in its place; refused unless it is a regular file still
// ("read x: not a regular file") of at most the input limit.
Result<SecureBytes> readFoundFile(const std::string& path, bool throughLink);
