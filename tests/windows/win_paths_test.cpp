// win_paths_test.cpp -- the queue's paths on Windows (run under Wine): the
// normalised form against the real current folder, with drive letters,
// network roots and backslashes; the folder search's hits and their order;
// and the file tests on names outside ASCII.  Fixtures are made with the
// Windows API, not with the code under test.
#include "core/paths.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace velomir {
namespace {

std::wstring wide(const std::string& utf8) { return path_from_text(utf8).wstring(); }

void make_file(const std::string& utf8, std::size_t size = 0) {
  HANDLE h = CreateFileW(wide(utf8).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << utf8;
  const std::string bytes(size, 'x');
  DWORD put = 0;
  const BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(size), &put, nullptr);
  CloseHandle(h);
  ASSERT_TRUE(ok && put == size) << utf8;
}

void make_folder(const std::string& utf8) {
  ASSERT_TRUE(CreateDirectoryW(wide(utf8).c_str(), nullptr)) << utf8;
}

// The current folder as the system reports it.
std::string current_folder() {
  std::wstring buf(32768, L'\0');
  const DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(buf.size()), buf.data());
  buf.resize(n);
  return path_to_text(fs::path(buf));
}

// Each case runs with a fresh temporary folder as the current folder.
class InTempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    before_ = fs::current_path();
    ASSERT_TRUE(SetCurrentDirectoryW(dir_.path().c_str()));
    cwd_ = current_folder();
    ASSERT_GE(cwd_.size(), 3u);
    ASSERT_EQ(cwd_.substr(1, 2), ":\\") << cwd_;
  }
  // Leaves the folder before it is removed: Windows keeps a current folder.
  void TearDown() override { SetCurrentDirectoryW(before_.c_str()); }

  test::TempDir dir_;
  fs::path before_;
  std::string cwd_;
};

TEST_F(InTempFolder, RelativePathsAreTakenAgainstTheCurrentFolder) {
  const std::string drive = cwd_.substr(0, 2);
  const std::string parent = cwd_.substr(0, cwd_.rfind('\\'));
  // A drive letter that is not the current folder's: its own root.
  const std::string other = drive == "Q:" ? "R:" : "Q:";
  struct Case {
    std::string path, expected;
  } const cases[] = {
      {"a.png", cwd_ + "\\a.png"},
      {"a/../b.png", cwd_ + "\\b.png"},
      {"sub\\\\c.PNG", cwd_ + "\\sub\\c.PNG"},
      {"sub/./d.png/", cwd_ + "\\sub\\d.png"},
      {".", cwd_},
      {"..\\x.png", parent + "\\x.png"},
      {"\\x.png", drive + "\\x.png"},
      {"/y/z.png", drive + "\\y\\z.png"},
      {drive + "e.png", cwd_ + "\\e.png"},
      {other + "f.png", other + "\\f.png"},
  };
  for (const Case& c : cases) EXPECT_EQ(normalise_path(c.path), c.expected) << c.path;
}

TEST(NormalisePath, GivesTheFullFormOfAbsolutePaths) {
  struct Case {
    const char* path;
    const char* expected;
  } const cases[] = {
      {"C:/a//b/", "C:\\a\\b"},
      {"C:\\", "C:\\"},
      {"C:\\..\\..", "C:\\"},
      {"c:\\A\\.\\B\\..\\x.PNG", "c:\\A\\x.PNG"},  // letter case stays
      {"C:\\Program Files\\a b\\{c}[d]$e.png", "C:\\Program Files\\a b\\{c}[d]$e.png"},
      {"C:\\çiçek\\ağaç\\ş.png", "C:\\çiçek\\ağaç\\ş.png"},
      {"\\\\server\\share\\a\\..\\b.png", "\\\\server\\share\\b.png"},
      {"//server/share/a//c.png", "\\\\server\\share\\a\\c.png"},
      {"\\\\server\\share\\", "\\\\server\\share\\"},
      {"\\\\server\\share\\..\\..", "\\\\server\\share\\"},
      {"\\\\server\\share", "\\\\server\\share"},
      {"\\\\?\\C:\\a\\..\\b", "\\\\?\\C:\\a\\..\\b"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalise_path(c.path), c.expected) << c.path;
}

TEST_F(InTempFolder, ACurrentFolderOutsideAsciiKeepsItsName) {
  const std::string name = "çiçek ağaç Şİ";
  make_folder(cwd_ + "\\" + name);
  ASSERT_TRUE(SetCurrentDirectoryW(wide(cwd_ + "\\" + name).c_str()));
  const std::string inner = current_folder();
  EXPECT_EQ(inner, cwd_ + "\\" + name);
  EXPECT_EQ(normalise_path("ş.PNG"), inner + "\\ş.PNG");
  SetCurrentDirectoryW(wide(cwd_).c_str());
}

TEST(PathParts, SplitAndJoinWithBackslashes) {
  EXPECT_EQ(file_name("C:\\a\\b c\\d.png"), "d.png");
  EXPECT_EQ(file_name("\\\\srv\\sh\\ş.PNG"), "ş.PNG");
  EXPECT_EQ(parent_folder("C:\\a\\b c\\d.png"), "C:\\a\\b c");
  EXPECT_EQ(parent_folder("C:\\d.png"), "C:\\");
  EXPECT_EQ(parent_folder("\\\\srv\\sh\\d\\e.png"), "\\\\srv\\sh\\d");
  EXPECT_EQ(join_path("C:\\a", "b.png"), "C:\\a\\b.png");
  EXPECT_EQ(join_path("C:\\", "b.png"), "C:\\b.png");
  EXPECT_EQ(join_path("\\\\srv\\sh\\", "b.png"), "\\\\srv\\sh\\b.png");
  EXPECT_EQ(join_path("C:\\çiçek", "ş.png"), "C:\\çiçek\\ş.png");
}

// root: x.png, notes.txt, B\, C\; B: b.png, D\; B\D: d.png; C: çiçek.PNG
// and pics.png\ (a folder, itself a hit) holding p.png.
TEST(FindPngs, JoinsWithBackslashesAndSearchesSubfoldersBeforeGoingDeeper) {
  test::TempDir dir;
  const std::string r = path_to_text(dir.path());
  make_file(r + "\\x.png", 3);
  make_file(r + "\\notes.txt", 3);
  make_folder(r + "\\B");
  make_folder(r + "\\C");
  make_file(r + "\\B\\b.png", 3);
  make_folder(r + "\\B\\D");
  make_file(r + "\\B\\D\\d.png", 3);
  make_file(r + "\\C\\çiçek.PNG", 3);
  make_folder(r + "\\C\\pics.png");
  make_file(r + "\\C\\pics.png\\p.png", 3);

  // The order within a folder is the system's listing order.
  auto listed = [](const std::string& folder, std::vector<std::string> names) {
    const std::vector<std::string> order = test::readdir_names(folder);
    auto pos = [&](const std::string& n) { return std::find(order.begin(), order.end(), n) - order.begin(); };
    std::sort(names.begin(), names.end(), [&](const auto& a, const auto& b) { return pos(a) < pos(b); });
    return names;
  };
  std::vector<std::string> expected = {r + "\\x.png"};
  // The subfolders of the root, one after another.
  for (const std::string& sub : listed(r, {"B", "C"})) {
    if (sub == "B") expected.push_back(r + "\\B\\b.png");
    if (sub == "C") {
      for (const std::string& n : listed(r + "\\C", {"çiçek.PNG", "pics.png"})) expected.push_back(r + "\\C\\" + n);
    }
  }
  // Then one level deeper: B's subfolder D and C's subfolder pics.png.
  for (const std::string& sub : listed(r, {"B", "C"})) {
    if (sub == "B") expected.push_back(r + "\\B\\D\\d.png");
    if (sub == "C") expected.push_back(r + "\\C\\pics.png\\p.png");
  }
  EXPECT_EQ(find_pngs(r), expected);
}

TEST(FindPngs, AMissingFolderGivesNothing) {
  test::TempDir dir;
  EXPECT_TRUE(find_pngs(path_to_text(dir.path()) + "\\yok").empty());
}

// Names that are no valid UTF-16 (an unpaired surrogate), beside the name
// a lossy reading would give them (U+FFFD).  Where the file system holds
// such names (NTFS), the folder search gives each its own text and each
// text reaches its own file (told apart by size).  Where it refuses them
// (Wine, which keeps names as UTF-8), the text reaches nothing, never the
// twin.
TEST(FindPngs, NamesWithUnpairedSurrogatesReachTheirOwnFilesOrNone) {
  test::TempDir dir;
  const struct {
    std::wstring name;
    std::string text;
    std::size_t size;
    bool unpaired;
  } files[] = {
      {L"a\xFFFD" L"b.png", "a\xEF\xBF\xBD" "b.png", 1, false},
      {L"\xD83D\xDCC1.png", "\xF0\x9F\x93\x81.png", 2, false},
      {L"a\xD800" L"b.png", "a\xED\xA0\x80" "b.png", 3, true},
      {L"a\xDC80" L"b.png", "a\xED\xB2\x80" "b.png", 4, true},
      {L"\xD83D\xDCC1\xDC80.png", "\xF0\x9F\x93\x81\xED\xB2\x80.png", 5, true},
  };
  std::vector<bool> held;
  for (const auto& f : files) {
    const std::wstring path = dir.path().wstring() + L"\\" + f.name;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD error = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    // What a system says for a name it has no form for.
    const bool refused = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME;
    held.push_back(h != INVALID_HANDLE_VALUE);
    if (f.unpaired && refused) continue;
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << f.text << ": error " << error;
    const std::string bytes(f.size, 'x');
    DWORD put = 0;
    const BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(f.size), &put, nullptr);
    CloseHandle(h);
    ASSERT_TRUE(ok && put == f.size) << f.text;
  }
  // The listing order, taken with FindFirstFileW.
  std::vector<std::wstring> order;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((dir.path().wstring() + L"\\*").c_str(), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  do {
    order.push_back(data.cFileName);
  } while (FindNextFileW(find, &data));
  FindClose(find);

  const std::string r = path_to_text(dir.path());
  std::vector<std::string> expected;
  for (const std::wstring& listed : order) {
    for (std::size_t i = 0; i < std::size(files); ++i) {
      if (held[i] && listed == files[i].name) expected.push_back(r + "\\" + files[i].text);
    }
  }
  EXPECT_EQ(find_pngs(r), expected);
  for (std::size_t i = 0; i < std::size(files); ++i) {
    const auto& f = files[i];
    const std::string path = r + "\\" + f.text;
    EXPECT_TRUE(path_from_text(path).wstring() == dir.path().wstring() + L"\\" + f.name) << f.text;
    EXPECT_EQ(file_name(path), f.text);
    EXPECT_EQ(is_regular_file(path), held[i]) << f.text;
    if (held[i]) {
      EXPECT_EQ(file_size(path), f.size) << f.text;
    } else {
      EXPECT_THROW(file_size(path), std::system_error) << f.text;
    }
  }
}

TEST(FileTests, WorkOnNamesOutsideAscii) {
  test::TempDir dir;
  const std::string r = path_to_text(dir.path());
  make_file(r + "\\ağaç ş.png", 1234);
  make_file(r + "\\boş.PNG", 0);
  make_folder(r + "\\klasör.png");
  EXPECT_TRUE(is_regular_file(r + "\\ağaç ş.png"));
  EXPECT_FALSE(is_directory(r + "\\ağaç ş.png"));
  EXPECT_EQ(file_size(r + "\\ağaç ş.png"), 1234u);
  EXPECT_EQ(file_size(r + "\\boş.PNG"), 0u);
  EXPECT_TRUE(is_directory(r + "\\klasör.png"));
  EXPECT_FALSE(is_regular_file(r + "\\klasör.png"));
  EXPECT_FALSE(is_regular_file(r + "\\yok.png"));
  EXPECT_THROW(file_size(r + "\\yok.png"), std::system_error);
  // Forward slashes name the same files.
  EXPECT_TRUE(is_regular_file(r + "/ağaç ş.png"));
}

}  // namespace
}  // namespace velomir
