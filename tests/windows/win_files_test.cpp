// win_files_test.cpp -- whole-file reads and writes, the output folder and
// the picture reader on Windows (run under Wine), on names outside ASCII:
// paths are UTF-8 and reach the system as wide characters.  Fixtures are
// made and checked with the Windows API, not with the code under test.
#include "core/files.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "core/errors.hpp"
#include "core/paths.hpp"
#include "core/picture.hpp"
#include "support/png_builder.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace velomir {
namespace {

std::wstring wide(const std::string& utf8) { return path_from_text(utf8).wstring(); }

void put_file(const std::string& utf8, const Bytes& bytes) {
  HANDLE h = CreateFileW(wide(utf8).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << utf8;
  DWORD put = 0;
  const BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  CloseHandle(h);
  ASSERT_TRUE(ok && put == bytes.size()) << utf8;
}

Bytes get_file(const std::string& utf8) {
  HANDLE h = CreateFileW(wide(utf8).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  Bytes bytes(1 << 20);
  DWORD got = 0;
  ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  CloseHandle(h);
  bytes.resize(got);
  return bytes;
}

bool is_folder(const std::string& utf8) {
  const DWORD a = GetFileAttributesW(wide(utf8).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

class Files : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::string r = path_to_text(dir.path());
};

TEST_F(Files, ReadsAFileWithANonAsciiName) {
  const Bytes bytes = {1, 2, 3, 0, 255, 4};
  put_file(r + "\\çiçek ağaç.png", bytes);
  EXPECT_EQ(read_file_bytes(path_from_text(r + "\\çiçek ağaç.png")), bytes);
  EXPECT_THROW(read_file_bytes(path_from_text(r + "\\yok.png")), ReadError);
}

TEST_F(Files, ReplacesAnOutputAndLeavesNoTemporaryFile) {
  const std::string out = r + "\\şğü.webp";
  put_file(out, Bytes(100, 9));
  const Bytes bytes = {'R', 'I', 'F', 'F', 1, 2};
  write_file_replacing(path_from_text(out), bytes);
  EXPECT_EQ(get_file(out), bytes);
  EXPECT_EQ(test::readdir_names(r), std::vector<std::string>{"şğü.webp"});
}

TEST_F(Files, AFailedWriteLeavesNothing) {
  EXPECT_THROW(write_file_replacing(path_from_text(r + "\\yok\\a.webp"), Bytes(5, 1)), WriteError);
  EXPECT_TRUE(test::readdir_names(r).empty());
}

// A device or a pipe in a source's place fails at once: nothing is read
// from it.
TEST_F(Files, FailsForWhatIsNotADiskFile) {
  const std::wstring pipe_name = L"\\\\.\\pipe\\velomir-test-" + std::to_wstring(GetCurrentProcessId());
  HANDLE pipe = CreateNamedPipeW(pipe_name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  EXPECT_THROW(read_picture(fs::path(pipe_name)), ReadError);
  CloseHandle(pipe);
  EXPECT_THROW(read_picture(fs::path(L"NUL")), ReadError);
}

// The way out of the process, with an output half written: its temporary
// file is deleted although the save still holds it open (it goes with the
// last handle, which the process's end closes; no one can open it
// meanwhile), the save can no longer put it in place, and the earlier file
// of the output name stays.  (abandon_pending_outputs() is for good: this
// case has a process of its own.)
TEST_F(Files, APendingOutputGoesOnTheWayOut) {
  const std::string dst = r + "\\çıktı.webp";
  put_file(dst, Bytes(7, 1));
  {
    OutputFile out(path_from_text(dst));
    out.write(Bytes(100000, 2));
    const std::vector<std::string> temporary =
        test::readdir_names_if(r, [](const std::string& name) { return name.rfind(".velomir-", 0) == 0; });
    ASSERT_EQ(temporary.size(), 1u);
    abandon_pending_outputs();
    HANDLE h = CreateFileW(wide(r + "\\" + temporary[0]).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE) << "the temporary file can still be opened";
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    EXPECT_THROW(out.commit(), WriteError);
  }
  EXPECT_EQ(test::readdir_names(r), std::vector<std::string>{"çıktı.webp"});
  EXPECT_EQ(get_file(dst), Bytes(7, 1));
}

TEST_F(Files, CreatesOutputFoldersWithTheirParents) {
  const std::string deep = r + "\\çıktı klasörü\\ağaç\\son";
  create_folders(deep);
  EXPECT_TRUE(is_folder(deep));
  create_folders(deep);  // an existing folder is no error
  put_file(r + "\\dosya", Bytes(1, 0));
  EXPECT_THROW(create_folders(r + "\\dosya"), WriteError);
  EXPECT_THROW(create_folders(r + "\\dosya\\alt"), WriteError);
}

TEST_F(Files, DecodesAPngWithANonAsciiName) {
  put_file(r + "\\resim ş.PNG", test::rgb_png(5, 3));
  const Picture pic = read_picture(path_from_text(r + "\\resim ş.PNG"));
  EXPECT_EQ(pic.width, 5);
  EXPECT_EQ(pic.height, 3);
  EXPECT_EQ(pic.channels, 3);
  EXPECT_EQ(pic.pixels, test::sample_pixels(5, 3, 3));
}

}  // namespace
}  // namespace velomir
