// files_test.cpp -- whole-file reads, the replacing write of an output file,
// and the creation of the output folder.
#include "core/files.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "core/errors.hpp"
#include "support/png_builder.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace velomir {
namespace {

// The names in `folder` other than `keep`: what a failed save left behind.
std::vector<std::string> leftovers(const fs::path& folder, const std::string& keep) {
  std::vector<std::string> out;
  for (const std::string& name : test::readdir_names(folder.string())) {
    if (name != keep) out.push_back(name);
  }
  return out;
}

TEST(ReadFileBytes, ReadsTheWholeFile) {
  test::TempDir dir;
  const Bytes content = test::sample_pixels(301, 7, 3);
  test::write_bytes(dir.path() / "a.png", content);
  test::write_bytes(dir.path() / "empty.png", {});
  fs::create_symlink(dir.path() / "a.png", dir.path() / "link.png");
  EXPECT_EQ(read_file_bytes(dir.path() / "a.png"), content);
  EXPECT_EQ(read_file_bytes(dir.path() / "link.png"), content);
  EXPECT_TRUE(read_file_bytes(dir.path() / "empty.png").empty());
}

TEST(ReadFileBytes, FailsForWhatIsNotAReadableFile) {
  test::TempDir dir;
  fs::create_directory(dir.path() / "folder.png");
  EXPECT_THROW(read_file_bytes(dir.path() / "missing.png"), ReadError);
  EXPECT_THROW(read_file_bytes(dir.path() / "folder.png"), ReadError);
  EXPECT_THROW(read_file_bytes("/dev/null"), ReadError);  // not a regular file
}

TEST(WriteFileReplacing, CreatesAndReplacesTheFile) {
  test::TempDir dir;
  const fs::path dst = dir.path() / "out.webp";
  write_file_replacing(dst, test::bytes_of("first, longer content"));
  EXPECT_EQ(test::read_bytes(dst), test::bytes_of("first, longer content"));
  write_file_replacing(dst, test::bytes_of("second"));
  EXPECT_EQ(test::read_bytes(dst), test::bytes_of("second"));
  write_file_replacing(dst, {});
  EXPECT_TRUE(test::read_bytes(dst).empty());
  EXPECT_TRUE(leftovers(dir.path(), "out.webp").empty());
}

TEST(WriteFileReplacing, LeavesAFolderOfTheNameAndNoTemporaryFile) {
  test::TempDir dir;
  const fs::path dst = dir.path() / "out.webp";
  fs::create_directory(dst);
  test::write_bytes(dst / "inside", test::bytes_of("kept"));
  EXPECT_THROW(write_file_replacing(dst, test::bytes_of("new")), WriteError);
  EXPECT_TRUE(fs::is_directory(dst));
  EXPECT_EQ(test::read_bytes(dst / "inside"), test::bytes_of("kept"));
  EXPECT_TRUE(leftovers(dir.path(), "out.webp").empty());
}

TEST(WriteFileReplacing, FailsWhenTheFolderIsMissing) {
  test::TempDir dir;
  EXPECT_THROW(write_file_replacing(dir.path() / "gone" / "out.webp", test::bytes_of("x")),
               WriteError);
  EXPECT_TRUE(leftovers(dir.path(), "").empty());
}

// A write that fails half-way (the file-size limit of this process stops
// it, whoever the user is) keeps the existing file as it was.
TEST(WriteFileReplacing, KeepsTheExistingFileWhenTheWriteFails) {
  test::TempDir dir;
  const fs::path dst = dir.path() / "out.webp";
  test::write_bytes(dst, test::bytes_of("old content"));

  struct rlimit before;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG instead
  struct rlimit small = before;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  EXPECT_THROW(write_file_replacing(dst, Bytes(100000, 0xAB)), WriteError);
  setrlimit(RLIMIT_FSIZE, &before);

  EXPECT_EQ(test::read_bytes(dst), test::bytes_of("old content"));
  EXPECT_TRUE(leftovers(dir.path(), "out.webp").empty());
}

TEST(CreateFolders, MakesMissingParentsAndAcceptsExistingFolders) {
  test::TempDir dir;
  const std::string deep = dir / "a/b c/ç";
  create_folders(deep);
  EXPECT_TRUE(fs::is_directory(deep));
  create_folders(deep);  // no error the second time
  create_folders(dir / "a/b c/ç/");
  EXPECT_TRUE(fs::is_directory(deep));
}

TEST(CreateFolders, FailsWhenAFileIsInTheWay) {
  test::TempDir dir;
  test::write_bytes(dir.path() / "file", test::bytes_of("x"));
  EXPECT_THROW(create_folders(dir / "file"), WriteError);
  EXPECT_THROW(create_folders(dir / "file/below"), WriteError);
  EXPECT_THROW(create_folders(""), WriteError);
  EXPECT_EQ(test::read_bytes(dir.path() / "file"), test::bytes_of("x"));
}

}  // namespace
}  // namespace velomir
