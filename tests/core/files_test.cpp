// files_test.cpp -- reading a source (whole, and only as far as its picture
// goes), the replacing write of an output file and its temporary file, and
// the creation of the output folder.
#include "core/files.hpp"

#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "../support/syscall_filter.hpp"
#include "core/errors.hpp"
#include "core/picture.hpp"
#include "support/png_builder.hpp"
#include "support/read_probe.hpp"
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

// ---- Sources that are not regular files ---------------------------------

struct NotAFileCase {
  const char* name;
  std::function<void(const fs::path&)> make;  // puts it at the given path
};

void PrintTo(const NotAFileCase& c, std::ostream* os) { *os << c.name; }

void make_fifo(const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0) << std::strerror(errno); }

const NotAFileCase kNotAFile[] = {
    {"FifoWithoutWriter", make_fifo},
    {"LinkToFifo",
     [](const fs::path& p) {
       make_fifo(p.parent_path() / "pipe");
       fs::create_symlink("pipe", p);
     }},
    {"Socket",
     [](const fs::path& p) {
       const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
       sockaddr_un address{};
       address.sun_family = AF_UNIX;
       std::strncpy(address.sun_path, p.c_str(), sizeof address.sun_path - 1);
       ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
       close(fd);
     }},
    {"EndlessDevice", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
    {"Folder", [](const fs::path& p) { fs::create_directory(p); }},
};

class NotARegularFile : public ::testing::TestWithParam<NotAFileCase> {};

// Each fails at once: a FIFO that nobody writes to would hold an opening that
// waits, and /dev/zero a reading that never ends.
TEST_P(NotARegularFile, FailsAtOnce) {
  test::TempDir dir;
  const fs::path p = dir.path() / "m.png";
  GetParam().make(p);
  EXPECT_THROW(read_picture(p), ReadError);
}

INSTANTIATE_TEST_SUITE_P(Sources, NotARegularFile, ::testing::ValuesIn(kNotAFile),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- How far a source is read ---------------------------------------------

constexpr std::uint64_t kGiB = 1ull << 30;

// `file` with a hole of `hole` bytes after it (on disk it takes no room).
void write_with_hole(const fs::path& p, const Bytes& file, std::uint64_t hole) {
  test::write_bytes(p, file);
  fs::resize_file(p, file.size() + hole);
}

// A PNG whose image data ends in a second IDAT chunk of a GiB of zeros after
// the zlib stream: CRC-checked but never inflated.
std::uint64_t write_huge_chunk_png(const fs::path& p) {
  const Bytes good = test::rgb_png(4, 4);
  const Bytes end = test::chunk("IEND", {});
  Bytes head(good.begin(), good.end() - static_cast<std::ptrdiff_t>(end.size()));
  const std::uint32_t length = 1u << 30;
  for (int shift = 24; shift >= 0; shift -= 8) head.push_back(static_cast<std::uint8_t>(length >> shift));
  head.insert(head.end(), {'I', 'D', 'A', 'T'});
  uLong crc = crc32(0L, head.data() + head.size() - 4, 4);
  const Bytes zeros(1 << 20, 0);
  for (std::uint32_t done = 0; done < length; done += zeros.size()) {
    crc = crc32(crc, zeros.data(), static_cast<uInt>(zeros.size()));
  }
  write_with_hole(p, head, length);
  std::ofstream out(p, std::ios::binary | std::ios::app);
  for (int shift = 24; shift >= 0; shift -= 8) out.put(static_cast<char>(crc >> shift));
  out.write(reinterpret_cast<const char*>(end.data()), static_cast<std::streamsize>(end.size()));
  out.close();
  return fs::file_size(p);
}

// A picture is read no further than its end (a PNG not a byte past IEND), a
// file that is neither format no further than its first bytes, and none
// takes memory of its size.
TEST(ReadPicture, ReadsNoFurtherThanThePictureNeeds) {
  test::TempDir dir;
  const Bytes png = test::rgb_png(16, 8);
  write_with_hole(dir.path() / "before_hole.png", png, 4 * kGiB);
  write_with_hole(dir.path() / "not_a_picture.png", {}, 4 * kGiB);
  const std::uint64_t huge = write_huge_chunk_png(dir.path() / "huge_chunk.png");

  struct Row {
    const char* file;
    bool decoded;
    std::uint64_t bytes_read;
  };
  for (const Row& row : {Row{"before_hole.png", true, png.size()},
                         Row{"not_a_picture.png", false, 8},
                         Row{"huge_chunk.png", true, huge}}) {
    const test::ReadProbe probe = test::probe_read_picture(dir.path() / row.file);
    ASSERT_TRUE(probe.ran) << row.file;
    EXPECT_EQ(probe.decoded, row.decoded) << row.file;
    EXPECT_EQ(probe.bytes_read, row.bytes_read) << row.file;
    EXPECT_LT(probe.peak_kib, 256 * 1024) << row.file;  // far below the GiB the file holds
  }
}

// ---- The temporary file -----------------------------------------------------

// The permission bits of the file replaced carry over; a new file gets the
// usual ones (0666 less the umask).
TEST(WriteFileReplacing, KeepsThePermissionBitsOfTheFileItReplaces) {
  test::TempDir dir;
  const mode_t mask = umask(022);
  const fs::path dst = dir.path() / "out.webp";
  write_file_replacing(dst, test::bytes_of("new file"));
  struct stat info;
  ASSERT_EQ(stat(dst.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  for (const mode_t mode : {0640, 0604, 0400}) {
    ASSERT_EQ(chmod(dst.c_str(), mode), 0);
    write_file_replacing(dst, test::bytes_of("replacement"));
    ASSERT_EQ(stat(dst.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode);
    EXPECT_EQ(test::read_bytes(dst), test::bytes_of("replacement"));
  }
  umask(mask);
  EXPECT_TRUE(leftovers(dir.path(), "out.webp").empty());
}

// An output path of the longest length the system takes (PATH_MAX less the
// final NUL) is written and replaced: the temporary file's name is never
// part of a longer path.
TEST(WriteFileReplacing, WritesToThePathOfTheLongestLength) {
  test::TempDir dir;
  const std::string name = "a.webp";
  const std::size_t longest = PATH_MAX - 1;
  fs::path folder = dir.path();
  while (folder.string().size() + 1 + 200 + 2 + 1 + name.size() < longest) {
    folder /= std::string(200, 'd');
  }
  folder /= std::string(longest - name.size() - 1 - folder.string().size() - 1, 'e');
  fs::create_directories(folder);
  const fs::path dst = folder / name;
  ASSERT_EQ(dst.string().size(), longest);
  write_file_replacing(dst, test::bytes_of("first"));
  write_file_replacing(dst, test::bytes_of("second"));  // by way of a temporary name
  EXPECT_EQ(test::read_bytes(dst), test::bytes_of("second"));
  EXPECT_EQ(test::readdir_names(folder.string()), std::vector<std::string>{name});
}

// The way out of the process, with an output half written: no temporary file
// stays, the earlier file of the output name is left as it was, and the save
// can no longer put its file in place.  Both forms of the temporary file: the
// nameless one, and the named one a file system without O_TMPFILE gets.
// (abandon_pending_outputs() is for good: this case has a process of its own.)
class PendingOutput : public ::testing::TestWithParam<bool> {};

TEST_P(PendingOutput, GoesOnTheWayOut) {
  const bool named = GetParam();
  if (named) {
    ASSERT_TRUE(test::refuse_tmpfile());
  }
  test::TempDir dir;
  const fs::path dst = dir.path() / "out.webp";
  test::write_bytes(dst, test::bytes_of("earlier"));
  {
    OutputFile out(dst);
    out.write(Bytes(100000, 0xAB));
    const std::vector<std::string> others = leftovers(dir.path(), "out.webp");
    if (named) {
      ASSERT_EQ(others.size(), 1u);
      EXPECT_EQ(others[0].rfind(".velomir-", 0), 0u) << others[0];
    } else {
      EXPECT_TRUE(others.empty());
    }
    abandon_pending_outputs();
    EXPECT_TRUE(leftovers(dir.path(), "out.webp").empty());
    EXPECT_THROW(out.commit(), WriteError);
  }
  EXPECT_EQ(test::read_bytes(dst), test::bytes_of("earlier"));
  EXPECT_TRUE(leftovers(dir.path(), "out.webp").empty());
}

INSTANTIATE_TEST_SUITE_P(Forms, PendingOutput, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Named" : "Nameless"; });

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
