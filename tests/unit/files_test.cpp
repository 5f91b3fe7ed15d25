/*
 * Drives readWholeFile over real paths: a temporary directory is made before each test and deleted
 * after it, write puts known bytes there and returns the path, and the result is checked either by
 * its contents or by its error message.
 */
#include "os/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// A scratch directory of this test process, removed afterwards.
class ReadWholeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tavrik-files-test-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string write(const std::string& name, const std::string& bytes) {
    fs::path p = dir_ / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the caller opens the path.
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  fs::path dir_;
};

TEST_F(ReadWholeFile, ReadsEveryByte) {
  // The explicit length 6 is needed: without it the string would end at the NUL and hold just "a".
  std::string bytes("a\0b\r\n\xff", 6);
  bytes += std::string(200000, 'z');
  auto r = readWholeFile(write("data.bin", bytes));
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(std::string(r->begin(), r->end()), bytes);
}

TEST_F(ReadWholeFile, EmptyFileReadsAsEmpty) {
  auto r = readWholeFile(write("empty", ""));
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_TRUE(r->empty());
}

TEST_F(ReadWholeFile, MissingFileNamesThePath) {
  std::string path = (dir_ / "no such file.cer").string();
  auto r = readWholeFile(path);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "open " + path + ": No such file or directory");
}

TEST_F(ReadWholeFile, DirectoryFails) {
  auto r = readWholeFile(dir_.string());
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message.find(dir_.string()), std::string::npos) << r.error().message;
}

TEST_F(ReadWholeFile, EndlessDeviceStopsAtTheLimit) {
  auto r = readWholeFile("/dev/zero");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "read /dev/zero: input exceeds the 64 MiB limit");
}

}  // namespace
