/*
 * Builds small folder trees on disk and checks what walkPaths reports about them: which entries,
 * in what order, of what kind and size, and why one was skipped or failed. The fixture makes a
 * scratch folder the working directory before a test runs, so relative names serve both to create
 * files and to name them to the walk. Entries are checked by index, so the tests rely on the
 * sorted order inside a folder and the given order between arguments. Links, special files and
 * permissions are exercised only outside Windows.
 */
#include "os/walk.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#endif

#include "os/files.h"

namespace {

namespace fs = std::filesystem;

// A scratch tree of this test process, removed afterwards; paths given to
// the walk relative to it, as a user names a folder.
class Walking : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side apart. Tests within one process
    // share the name, so anything already there is removed first.
    root_ = fs::temp_directory_path() / ("tavrik-walk-test-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    previous_ = fs::current_path();
    fs::current_path(root_);
  }
  void TearDown() override {
    // Leave the folder before deleting it: Windows refuses to remove a process's working
    // directory.
    fs::current_path(previous_);
    // With an error code, a failed cleanup does not throw and so does not fail the test.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // `name` in UTF-8, whatever the system's code page.
  static fs::path utf8(const std::string& name) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(name.data()), name.size()));
  }
  static void file(const std::string& name, const std::string& bytes = "x") {
    const fs::path p = utf8(name);
    // A bare name such as "f.pem" has an empty parent path, so "." stands in for it.
    fs::create_directories(p.parent_path().empty() ? "." : p.parent_path());
    // The temporary stream closes at the end of the statement, so the bytes are written before a
    // walk asks for the size. Binary mode keeps that size equal to the length of `bytes`.
    std::ofstream(p, std::ios::binary) << bytes;
  }
  static std::vector<std::string> paths(const Walk& w) {
    std::vector<std::string> out;
    for (const auto& e : w.entries) out.push_back(e.path);
    return out;
  }
  fs::path root_, previous_;
};

TEST_F(Walking, FoldersInSortedOrderDepthFirst) {
  // (Names that differ only in case are one file on Windows.)
  for (const char* p : {"t/b", "t/a", "t/C", "t/sub/z", "t/sub/m", "t/a-b", "t/中文/文件", "t/sub2/x"}) file(p);
  const Walk w = walkPaths({"t"}, true);
#ifdef _WIN32
  const std::vector<std::string> expected = {"t\\C", "t\\a", "t\\a-b", "t\\b", "t\\sub\\m", "t\\sub\\z", "t\\sub2\\x", "t\\中文\\文件"};
#else
  // Names sort by byte value: "C" (0x43) comes before "a" (0x61), "a" before the longer "a-b", and
  // the Chinese name, whose first UTF-8 byte is above ASCII, comes last.
  const std::vector<std::string> expected = {"t/C", "t/a", "t/a-b", "t/b", "t/sub/m", "t/sub/z", "t/sub2/x", "t/中文/文件"};
#endif
  EXPECT_EQ(paths(w), expected);
  EXPECT_EQ(w.foldersNotEntered, 0u);
  for (const auto& e : w.entries) EXPECT_EQ(e.kind, WalkEntry::Kind::file) << e.path;
}

TEST_F(Walking, WithoutRecursiveTheFoldersBelowAreCounted) {
  for (const char* p : {"t/a", "t/sub/b", "t/sub2/c"}) file(p);
  const Walk w = walkPaths({"t"}, false);
  ASSERT_EQ(w.entries.size(), 1u);
  // t/sub and t/sub2 are counted here and get no entry of their own; t/a is the single entry.
  EXPECT_EQ(w.foldersNotEntered, 2u);
}

TEST_F(Walking, PathsGivenInTheirOrder) {
  file("one/x");
  file("f.pem", "abc");
  // Sorting would put "missing" before "one", so finding it last shows that the order given is
  // kept.
  const Walk w = walkPaths({"f.pem", "one", "missing"}, true);
  ASSERT_EQ(w.entries.size(), 3u);
  EXPECT_EQ(w.entries[0].path, "f.pem");
  EXPECT_TRUE(w.entries[0].named);
  EXPECT_EQ(w.entries[0].size, 3u);
  // one/x was found inside a given folder, not given itself.
  EXPECT_FALSE(w.entries[1].named);
  EXPECT_EQ(w.entries[2].kind, WalkEntry::Kind::failed);
  EXPECT_TRUE(w.entries[2].named);
  ASSERT_TRUE(w.entries[2].error);
  EXPECT_EQ(w.entries[2].error->fileFault, FileFault::notFound);
  EXPECT_EQ(w.entries[2].error->path, "missing");
}

TEST_F(Walking, CountsEntriesAsFound) {
  for (const char* p : {"t/a", "t/b", "t/c"}) file(p);
  std::atomic<size_t> found = 0;
  (void)walkPaths({"t"}, true, &found);
  EXPECT_EQ(found.load(), 3u);
}

TEST_F(Walking, AFileOverTheLimitIsSkipped) {
  file("t/big");
  fs::resize_file("t/big", kMaxInputBytes + 1);  // sparse
  file("t/at-limit");
  // The limit is inclusive: exactly kMaxInputBytes is still an ordinary file, one byte more is
  // skipped.
  fs::resize_file("t/at-limit", kMaxInputBytes);
  const Walk w = walkPaths({"t"}, true);
  ASSERT_EQ(w.entries.size(), 2u);
  // "at-limit" sorts before "big", so the skipped file is the second entry, and it still reports
  // its size.
  EXPECT_EQ(w.entries[1].kind, WalkEntry::Kind::skipped);
  EXPECT_EQ(w.entries[1].skip, WalkSkip::tooLarge);
  EXPECT_EQ(w.entries[1].size, kMaxInputBytes + 1);
  EXPECT_EQ(w.entries[0].kind, WalkEntry::Kind::file);
}

#ifndef _WIN32

struct LinkCase {
  const char* name;
  const char* target;  // the link t/sub/link's text
  WalkSkip skip;
};

// Links are never followed; each says where it leads.
TEST_F(Walking, LinksAreToldByWhereTheyLead) {
  file("t/sub/file");
  file("t/other/file");
  file("outside/file");
  // A relative target is resolved from the link's own folder, t/sub: "../other" is t/other and
  // "../../t" is the root of the tree. A target that contains the link counts as a loop, which is
  // why "/" is a loop and not outside.
  const LinkCase cases[] = {
      {"a file beside it", "file", WalkSkip::linkInside},
      {"a folder elsewhere in the tree", "../other", WalkSkip::linkInside},
      {"a file outside", "../../outside/file", WalkSkip::linkOutside},
      {"a folder outside", "../../outside", WalkSkip::linkOutside},
      {"the root of the file system", "/", WalkSkip::linkLoop},
      {"its own folder", ".", WalkSkip::linkLoop},
      {"the folder above", "..", WalkSkip::linkLoop},
      {"the root of the tree", "../../t", WalkSkip::linkLoop},
      {"itself", "link", WalkSkip::linkLoop},
      {"nothing", "missing", WalkSkip::linkBroken},
  };
  for (const auto& c : cases) {
    // Removes the link itself, not what it points to; in the first round there is none, which is
    // no error.
    fs::remove("t/sub/link");
    fs::create_symlink(c.target, "t/sub/link");
    const Walk w = walkPaths({"t"}, true);
    // Following the link to "../other" would add a fourth entry, the file below it.
    ASSERT_EQ(w.entries.size(), 3u) << c.name;
    const WalkEntry& link = w.entries[2];  // t/other/file, t/sub/file, then it
    EXPECT_EQ(link.path, "t/sub/link") << c.name;
    EXPECT_EQ(link.kind, WalkEntry::Kind::skipped) << c.name;
    EXPECT_EQ(link.skip, c.skip) << c.name;
    // The target is reported as the link's raw text, not as a resolved path.
    EXPECT_EQ(link.linkTarget, c.target) << c.name;
  }
}

TEST_F(Walking, ALinkIntoAnotherPathGivenIsInside) {
  file("a/x");
  file("b/y");
  fs::create_symlink("../b/y", "a/to-b");
  const Walk w = walkPaths({"a", "b"}, true);
  ASSERT_EQ(w.entries.size(), 3u);
  // a/to-b sorts before a/x. Its target b/y lies outside "a" but under "b", which was also given.
  EXPECT_EQ(w.entries[0].skip, WalkSkip::linkInside);
}

TEST_F(Walking, ALinkNamedOnTheCommandLineIsFollowed) {
  file("real/x");
  file("f", "abcd");
  fs::create_symlink("real", "folder-link");
  fs::create_symlink("f", "file-link");
  const Walk w = walkPaths({"folder-link", "file-link"}, true);
  ASSERT_EQ(w.entries.size(), 2u);
  // The path keeps the name given, not the "real" folder behind it.
  EXPECT_EQ(w.entries[0].path, "folder-link/x");
  EXPECT_EQ(w.entries[0].kind, WalkEntry::Kind::file);
  EXPECT_EQ(w.entries[1].kind, WalkEntry::Kind::file);
  EXPECT_TRUE(w.entries[1].named);
  // The size is that of the four bytes in "f", not of the link.
  EXPECT_EQ(w.entries[1].size, 4u);
}

TEST_F(Walking, SpecialFilesAreSkipped) {
  fs::create_directories("t");
  ASSERT_EQ(::mkfifo("t/fifo", 0600), 0);
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = (root_ / "t/socket").string();
  // Strictly less, because copy adds no terminating zero: the zeroed address must keep at least
  // one byte after the path.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  // Binding is what creates the socket's file in the folder; closing the socket later does not
  // remove it.
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const Walk w = walkPaths({"t", "/dev/null"}, true);
  ::close(s);
  ASSERT_EQ(w.entries.size(), 3u);
  EXPECT_EQ(w.entries[0].skip, WalkSkip::fifo);
  EXPECT_EQ(w.entries[1].skip, WalkSkip::socket);
  EXPECT_EQ(w.entries[2].path, "/dev/null");
  EXPECT_EQ(w.entries[2].skip, WalkSkip::device);
}

// A folder that cannot be listed is an entry with its error; the walk goes
// on. (As root, permissions do not stop a listing: skipped there.)
TEST_F(Walking, AFolderThatCannotBeReadIsAnEntry) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads a folder of mode 000";
  file("t/a/x");
  file("t/b/y");
  fs::permissions("t/a", fs::perms::none);
  const Walk w = walkPaths({"t"}, true);
  // Restored before the checks, since a failing ASSERT returns at once and TearDown could not then
  // empty t/a.
  fs::permissions("t/a", fs::perms::owner_all);
  ASSERT_EQ(w.entries.size(), 2u);
  EXPECT_EQ(w.entries[0].kind, WalkEntry::Kind::failed);
  EXPECT_EQ(w.entries[0].error->fileFault, FileFault::noPermission);
  EXPECT_EQ(w.entries[1].path, "t/b/y");
}

#endif

}  // namespace
