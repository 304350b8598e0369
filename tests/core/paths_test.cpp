// paths_test.cpp -- the normalised path forms, the ".png" name rule and the
// small file tests of the queue.
#include "core/paths.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace velomir {
namespace {

// One row for both the POSIX and the Windows table. The current folder is a plain argument, so the
// cases depend neither on the real one nor on the platform that runs them.
struct NormCase {
  const char* path;
  const char* cwd;
  const char* expected;
};

// A ".." removes the component before it and stops at the root: "../../../c.png" from "/home/u"
// drops "u" and "home", the third ".." has nothing left to drop, and the result is "/c.png". An
// empty path means the current folder itself.
const NormCase kPosixCases[] = {
    {"/a/b/c.png", "/x", "/a/b/c.png"},
    {"/a/./b/../c.png", "/x", "/a/c.png"},
    {"//a///b//", "/x", "/a/b"},
    {"/a/b/", "/x", "/a/b"},
    {"/", "/x", "/"},
    {"///", "/x", "/"},
    {"/..", "/x", "/"},
    {"/a/../..", "/x", "/"},
    {"/a/b/../../..", "/x", "/"},
    {"rel/c.png", "/home/u", "/home/u/rel/c.png"},
    {"./c.png", "/home/u", "/home/u/c.png"},
    {"../c.png", "/home/u", "/home/c.png"},
    {"../../../c.png", "/home/u", "/c.png"},
    {".", "/home/u", "/home/u"},
    {"", "/home/u", "/home/u"},
    {"/A/B.PNG", "/x", "/A/B.PNG"},  // letter case stays
    {"/a/link/../b", "/x", "/a/b"},  // lexical: a link is not resolved
    {"/a/...", "/x", "/a/..."},      // "..." is an ordinary name
    {"/a b/{c}/[d]/$e.png", "/x", "/a b/{c}/[d]/$e.png"},
};

class PosixNormalise : public ::testing::TestWithParam<NormCase> {};

// The message prints the input path, because a failing row is otherwise known by its index alone.
TEST_P(PosixNormalise, GivesTheFullPath) {
  EXPECT_EQ(normalise_posix_path(GetParam().path, GetParam().cwd), GetParam().expected)
      << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(Table, PosixNormalise, ::testing::ValuesIn(kPosixCases));

// A drive root and a share root keep their closing backslash, and ".." cannot climb above either.
// A bare share without that backslash stays bare. Drive letters compare without case: "c:x.png"
// with "C:\\w" as the current folder gives "C:\\w\\x.png", taking the folder's letter, while the
// absolute "c:\\A" keeps its own.
const NormCase kWindowsCases[] = {
    {"C:\\a\\b.png", "D:\\w", "C:\\a\\b.png"},
    {"C:/a/b.png", "D:\\w", "C:\\a\\b.png"},
    {"c:\\A\\.\\B\\..\\x.PNG", "D:\\w", "c:\\A\\x.PNG"},
    {"C:\\a\\\\b\\", "D:\\w", "C:\\a\\b"},
    {"C:\\", "D:\\w", "C:\\"},
    {"C:\\..", "D:\\w", "C:\\"},
    {"C:\\a\\..", "D:\\w", "C:\\"},
    {"C:", "C:\\w\\v", "C:\\w\\v"},  // the current folder of drive C
    {"c:x.png", "C:\\w", "C:\\w\\x.png"},
    {"E:x.png", "C:\\w", "E:\\x.png"},  // another drive: its root
    {"x.png", "C:\\w", "C:\\w\\x.png"},
    {"..\\x.png", "C:\\w\\v", "C:\\w\\x.png"},
    {"\\x.png", "C:\\w\\v", "C:\\x.png"},  // rooted on the current drive
    {"/x/y.png", "C:\\w", "C:\\x\\y.png"},
    {"\\\\server\\share\\a\\b.png", "C:\\w", "\\\\server\\share\\a\\b.png"},
    {"//server/share/a/../b.png", "C:\\w", "\\\\server\\share\\b.png"},
    {"\\\\server\\share\\..\\..", "C:\\w", "\\\\server\\share\\"},
    {"\\\\server\\share\\", "C:\\w", "\\\\server\\share\\"},
    {"\\\\server\\share", "C:\\w", "\\\\server\\share"},
    {"\\\\server\\share\\\\a\\\\", "C:\\w", "\\\\server\\share\\a"},
    {"x.png", "\\\\srv\\sh\\d", "\\\\srv\\sh\\d\\x.png"},
    {"..\\..\\x.png", "\\\\srv\\sh\\d", "\\\\srv\\sh\\x.png"},
    {"\\x.png", "\\\\srv\\sh\\d", "\\\\srv\\sh\\x.png"},
    {"\\\\?\\C:\\a\\..\\b", "C:\\w", "\\\\?\\C:\\a\\..\\b"},  // device paths stay
};

class WindowsNormalise : public ::testing::TestWithParam<NormCase> {};

TEST_P(WindowsNormalise, GivesTheFullPath) {
  EXPECT_EQ(normalise_windows_path(GetParam().path, GetParam().cwd), GetParam().expected)
      << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(Table, WindowsNormalise, ::testing::ValuesIn(kWindowsCases));

// The platform form takes a relative path against the real current folder.
TEST(NormalisePath, TakesRelativePathsAgainstTheCurrentFolder) {
  test::TempDir dir;
  // The current folder belongs to the whole process, so it is saved here and put back at the end.
  // The checks between are EXPECT, not ASSERT, so a failing one still lets the last line run.
  const fs::path before = fs::current_path();
  fs::current_path(dir.path());
  // Read back from the system instead of using dir.path(): if the temporary folder lies behind a
  // symbolic link, the two spellings can differ.
  const std::string cwd = fs::current_path().string();
  EXPECT_EQ(normalise_path("a/../b.png"), cwd + "/b.png");
  EXPECT_EQ(normalise_path("."), cwd);
  EXPECT_EQ(normalise_path("/x//y/"), "/x/y");
  fs::current_path(before);
}

struct NameRule {
  const char* name;
  bool png;
};

// The rule looks at the last four characters only, so ".png" alone passes and "a.png.txt" does
// not. The dot is required ("apng" fails), and a trailing space counts as part of the name.
const NameRule kNameRules[] = {
    {"a.png", true},   {"a.PNG", true},     {"a.Png", true},      {"a.pNg", true},
    {".png", true},    {"x.png.png", true}, {"a.png.txt", false}, {"a.webp", false},
    {"png", false},    {"apng", false},     {"a.pn", false},      {"", false},
    {"a.png ", false}, {"a_png", false},    {"şğ.PNG", true},
};

class PngExtension : public ::testing::TestWithParam<NameRule> {};

TEST_P(PngExtension, MatchesDotPngInAnyCase) {
  EXPECT_EQ(has_png_extension(GetParam().name), GetParam().png) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Table, PngExtension, ::testing::ValuesIn(kNameRules));

// GoogleTest builds a new fixture object for each test, so each test gets its own folder with a
// fresh set of files and links.
class FileTests : public ::testing::Test {
 protected:
  void SetUp() override {
    // The size 1234 is what the file size test expects, both directly and through the link.
    test::write_bytes(dir.path() / "file.png", Bytes(1234, 7));
    test::write_bytes(dir.path() / "empty.png", {});
    fs::create_directory(dir.path() / "folder.png");
    fs::create_symlink(dir.path() / "file.png", dir.path() / "link-to-file.png");
    fs::create_symlink(dir.path() / "folder.png", dir.path() / "link-to-folder");
    // The target is never created, so this link exists but leads nowhere.
    fs::create_symlink(dir.path() / "missing", dir.path() / "dangling.png");
  }
  test::TempDir dir;
};

TEST_F(FileTests, TellFilesFromFoldersThroughLinks) {
  struct Row {
    const char* name;
    // Both are false when nothing can be reached, as for the dangling link and the missing name; a
    // link takes the kind of its target.
    bool folder, file;
  } const rows[] = {
      {"file.png", false, true},       {"empty.png", false, true},
      {"folder.png", true, false},     {"link-to-file.png", false, true},
      {"link-to-folder", true, false}, {"dangling.png", false, false},
      {"missing.png", false, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(is_directory(dir / row.name), row.folder) << row.name;
    EXPECT_EQ(is_regular_file(dir / row.name), row.file) << row.name;
  }
}

// A system call that takes a C string stops at the first NUL, so a path passed on unchecked would
// reach the existing "file.png".
TEST_F(FileTests, APathWithANulNamesNothing) {
  // "file.png\0x.png" must not pass for "file.png".
  const std::string file = (dir / "file.png") + std::string(1, '\0') + "x.png";
  // The NUL as the very last byte counts too: cut there, the text would be the path of a real
  // folder. It is added as a std::string of length one because a literal would end before it.
  const std::string folder = (dir / "folder.png") + std::string(1, '\0');
  EXPECT_FALSE(is_regular_file(file));
  EXPECT_FALSE(is_directory(folder));
}

TEST_F(FileTests, FileSizeFollowsLinksAndThrowsWhenUnreadable) {
  EXPECT_EQ(file_size(dir / "file.png"), 1234u);
  EXPECT_EQ(file_size(dir / "empty.png"), 0u);
  EXPECT_EQ(file_size(dir / "link-to-file.png"), 1234u);
  // Three ways to have no size, and all must throw instead of giving a number: no entry, a link
  // without a target, and a folder.
  EXPECT_THROW(file_size(dir / "missing.png"), std::system_error);
  EXPECT_THROW(file_size(dir / "dangling.png"), std::system_error);
  EXPECT_THROW(file_size(dir / "folder.png"), std::system_error);
}

// Names that are not valid UTF-8, and their texts: twins that a lossy
// reading would merge each reach their own file (told apart by size).
TEST_F(FileTests, EachNameTextReachesItsOwnFile) {
  const struct {
    std::string bytes, text;
    std::size_t size;
  } names[] = {
      {"M\xC3\xBCller.png", "M\xC3\xBCller.png", 1},
      {"M\xFCller.png", "M\xED\xB3\xBCller.png", 2},
      {"\x80.png", "\xED\xB2\x80.png", 3},
      {"\xED\xB2\x80.png", "\xED\xB3\xAD\xED\xB2\xB2\xED\xB2\x80.png", 4},
  };
  const fs::path sub = dir.path() / "d\xE2\x82r";
  const std::string sub_text = (dir / "d") + "\xED\xB3\xA2\xED\xB2\x82r";
  fs::create_directory(sub);
  // The files are created from the raw bytes, not through path_from_text, so the conversion under
  // test has no part in making the names it must find.
  for (const auto& n : names) test::write_bytes(sub / n.bytes, Bytes(n.size, 1));
  EXPECT_TRUE(is_directory(sub_text));
  EXPECT_EQ(path_to_text(sub), sub_text);
  for (const auto& n : names) {
    const std::string path = sub_text + "/" + n.text;
    // native() compares the exact bytes of the two paths.
    EXPECT_EQ(path_from_text(path).native(), (sub / n.bytes).native());
    EXPECT_EQ(path_to_text(sub / n.bytes), path);
    EXPECT_TRUE(is_regular_file(path)) << n.text;
    EXPECT_EQ(file_size(path), n.size) << n.text;
    EXPECT_EQ(file_name(path), n.text);
    EXPECT_EQ(parent_folder(path), sub_text);
  }
  // A current folder of such a name keeps it in the normalised form.
  const fs::path before = fs::current_path();
  // Now the current folder itself has a name that is not UTF-8, and normalise_path must convert it
  // to text before joining the relative name.
  fs::current_path(sub);
  EXPECT_EQ(normalise_path(names[1].text), sub_text + "/" + names[1].text);
  fs::current_path(before);
}

// These functions work on the text alone; none of the paths needs to exist. At the root,
// parent_folder keeps "/" instead of giving an empty text, and join_path adds no second slash.
TEST(PathParts, GiveTheLastComponentAndItsFolder) {
  EXPECT_EQ(file_name("/a/b c/d.png"), "d.png");
  EXPECT_EQ(file_name("/a/.png"), ".png");
  EXPECT_EQ(file_name("/çiçek/ş.PNG"), "ş.PNG");
  EXPECT_EQ(parent_folder("/a/b c/d.png"), "/a/b c");
  EXPECT_EQ(parent_folder("/d.png"), "/");
  EXPECT_EQ(join_path("/a", "b.png"), "/a/b.png");
  EXPECT_EQ(join_path("/", "b.png"), "/b.png");
}

}  // namespace
}  // namespace velomir
