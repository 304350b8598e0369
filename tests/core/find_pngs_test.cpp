// find_pngs_test.cpp -- the recursive PNG search: its order, which entries
// are hits, links, unreadable folders and unusual names.
//
// The file system decides the listing order (readdir order, which on ext4
// or overlayfs is not the order of creation), so every expected order here
// is built from a readdir listing of the fixture, never from the code under
// test.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/paths.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace velomir {
namespace {

using Paths = std::vector<std::string>;

void touch(const fs::path& path) { test::write_bytes(path, {1, 2, 3}); }

bool named_png(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return tail == ".png";
}

// The hits of one folder, in readdir order.
Paths hits_of(const std::string& folder) {
  Paths out;
  for (const std::string& name : test::readdir_names_if(folder, named_png)) {
    out.push_back(folder + "/" + name);
  }
  return out;
}

// The real subfolders (no links) of `folder`, in readdir order.
Paths subfolders_of(const std::string& folder) {
  Paths out;
  for (const std::string& name : test::readdir_names(folder)) {
    const fs::path p = fs::path(folder) / name;
    if (fs::is_directory(fs::symlink_status(p))) out.push_back(p.string());
  }
  return out;
}

// The search order written as the rule says it, recursively: a visit gives
// the hits of each immediate subfolder, then visits each subfolder.
void visit(const std::string& folder, Paths& out) {
  const Paths subs = subfolders_of(folder);
  for (const std::string& sub : subs) {
    const Paths hits = hits_of(sub);
    out.insert(out.end(), hits.begin(), hits.end());
  }
  for (const std::string& sub : subs) visit(sub, out);
}

Paths expected_search(const std::string& folder) {
  Paths out = hits_of(folder);
  visit(folder, out);
  return out;
}

TEST(FindPngs, FollowsTheExampleOrder) {
  test::TempDir dir;
  const std::string a = dir / "A";
  fs::create_directories(a + "/B/D");
  fs::create_directories(a + "/C");
  touch(a + "/x.png");
  touch(a + "/B/b.png");
  touch(a + "/B/D/d.png");
  touch(a + "/C/c.png");

  // C is searched before D: each subfolder is searched when its parent is
  // visited, and A is visited before B.  B and C come in A's listing order.
  Paths expected = {a + "/x.png"};
  for (const std::string& sub : test::readdir_names(a)) {
    if (sub == "B") expected.push_back(a + "/B/b.png");
    if (sub == "C") expected.push_back(a + "/C/c.png");
  }
  expected.push_back(a + "/B/D/d.png");
  EXPECT_EQ(find_pngs(a), expected);
}

TEST(FindPngs, WalksDepthFirstAndKeepsListingOrderWithinFolders) {
  test::TempDir dir;
  const std::string r = dir / "R";
  for (const char* folder : {"P/P1/P1a", "P/P2", "Q/Q1", "S"}) {
    fs::create_directories(fs::path(r) / folder);
  }
  for (const char* file :
       {"r1.png", "r2.png", "r3.PNG", "P/p1.png", "P/p2.png", "P/P1/x.png", "P/P1/P1a/deep.png",
        "P/P2/y.png", "Q/q.png", "Q/Q1/z.png", "S/s1.png", "S/s2.png", "S/s3.png", "S/note.txt"}) {
    touch(fs::path(r) / file);
  }
  const Paths found = find_pngs(r);
  EXPECT_EQ(found, expected_search(r));
  EXPECT_EQ(found.size(), 13u);
}

TEST(FindPngs, HitsAreEntriesOfEveryKindNamedPngInAnyCase) {
  test::TempDir dir;
  const std::string r = dir / "R";
  fs::create_directories(r + "/pics.png");
  for (const char* file : {"a.png", "b.PNG", "c.Png", ".hidden.png", ".png", "d.txt", "e.png.txt",
                           "f.webp", "png", "pics.png/p.png"}) {
    touch(fs::path(r) / file);
  }
  fs::create_symlink(r + "/a.png", r + "/link.png");
  fs::create_symlink(r + "/nowhere", r + "/dangling.png");

  const std::set<std::string> top = {"a.png", "b.PNG",    "c.Png",    ".hidden.png",
                                     ".png",  "pics.png", "link.png", "dangling.png"};
  Paths expected;
  for (const std::string& name : test::readdir_names(r)) {
    if (top.count(name) != 0) expected.push_back(r + "/" + name);
  }
  expected.push_back(r + "/pics.png/p.png");  // a folder named *.png is a hit and searched
  EXPECT_EQ(find_pngs(r), expected);
}

TEST(FindPngs, DoesNotEnterLinkedFolders) {
  test::TempDir dir;
  const std::string r = dir / "R";
  fs::create_directories(r + "/real");
  touch(r + "/real/r.png");
  fs::create_directory_symlink(r + "/real", r + "/link");
  fs::create_directory_symlink(r + "/real", r + "/linked.png");  // a hit, not entered
  fs::create_directory_symlink(r, r + "/real/loop");             // would never end

  Paths expected;
  for (const std::string& name : test::readdir_names(r)) {
    if (name == "linked.png") expected.push_back(r + "/linked.png");
  }
  expected.push_back(r + "/real/r.png");
  EXPECT_EQ(find_pngs(r), expected);
}

TEST(FindPngs, KeepsUnusualNamesUnchanged) {
  test::TempDir dir;
  const std::string r = dir / "R";
  const std::string sub = r + "/dir with {braces} [brackets] $dollar ğüşİıöç";
  fs::create_directories(sub);
  const std::vector<std::string> names = {"a b.png", "{x}.png",     "[y].png",
                                          "$z.png",  "şğüİıçö.PNG", "semi;colon 'quote\".png"};
  for (const std::string& name : names) {
    touch(fs::path(r) / name);
    touch(fs::path(sub) / name);
  }
  std::set<std::string> expected;
  for (const std::string& name : names) {
    expected.insert(r + "/" + name);
    expected.insert(sub + "/" + name);
  }
  const Paths found = find_pngs(r);
  EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), expected);
  EXPECT_EQ(found, expected_search(r));
}

// Names that are not valid UTF-8 come as their name texts, each its own:
// the UTF-8 name and its Latin-1 twin, a lone continuation byte and the
// bytes of its stand-in, and a folder whose name breaks off a sequence.
TEST(FindPngs, GivesEachByteNameAsItsOwnText) {
  test::TempDir dir;
  const std::string r = dir / "R";
  const std::string sub = "d\xE2\x82r";
  const std::string sub_text = "d\xED\xB3\xA2\xED\xB2\x82r";
  fs::create_directories(r + "/" + sub);
  const std::vector<std::pair<std::string, std::string>> names = {
      {"M\xC3\xBCller.png", "M\xC3\xBCller.png"},
      {"M\xFCller.png", "M\xED\xB3\xBCller.png"},
      {"\x80.png", "\xED\xB2\x80.png"},
      {"\xED\xB2\x80.png", "\xED\xB3\xAD\xED\xB2\xB2\xED\xB2\x80.png"},
  };
  for (const auto& [bytes, text] : names) touch(fs::path(r) / bytes);
  touch(fs::path(r) / sub / "M\xFCller.png");

  Paths expected;
  for (const std::string& listed : test::readdir_names(r)) {
    for (const auto& [bytes, text] : names) {
      if (listed == bytes) expected.push_back(r + "/" + text);
    }
  }
  expected.push_back(r + "/" + sub_text + "/M\xED\xB3\xBCller.png");
  EXPECT_EQ(find_pngs(r), expected);
}

TEST(FindPngs, GivesNothingForWhatIsNotAFolder) {
  test::TempDir dir;
  touch(dir.path() / "file.png");
  EXPECT_TRUE(find_pngs(dir / "missing").empty());
  EXPECT_TRUE(find_pngs(dir / "file.png").empty());
  EXPECT_TRUE(find_pngs("").empty());
}

TEST(FindPngs, JoinsWithoutASecondSeparator) {
  test::TempDir dir;
  touch(dir.path() / "a.png");
  EXPECT_EQ(find_pngs(dir.path().string() + "/"), Paths{dir.path().string() + "/a.png"});
}

// --- Folders that cannot be listed ------------------------------------------

// Runs find_pngs(folder) in a child process that has given up root, so that
// permissions hold; the hits come back one per line through a pipe.
Paths find_pngs_as_nobody(const std::string& folder) {
  int fds[2];
  if (pipe(fds) != 0) return {"pipe failed"};
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    const gid_t nogroup = 65534;
    if (setgroups(1, &nogroup) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    std::string text;
    for (const std::string& hit : find_pngs(folder)) text += hit + "\n";
    const bool ok = write(fds[1], text.data(), text.size()) == ssize_t(text.size());
    _exit(ok ? 0 : 3);
  }
  close(fds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {"child failed"};
  Paths out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) out.push_back(line);
  return out;
}

TEST(FindPngs, SkipsFoldersThatCannotBeListed) {
  test::TempDir dir;
  const std::string r = dir / "R";
  fs::create_directories(r + "/open");
  fs::create_directories(r + "/closed/below");
  fs::create_directories(r + "/shut.png");
  touch(r + "/open/o.png");
  touch(r + "/closed/c.png");
  touch(r + "/closed/below/b.png");
  touch(r + "/shut.png/s.png");

  const bool as_root = geteuid() == 0;
  if (as_root) {
    // The child runs as "nobody": the tree must be readable by others.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
      chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
    }
    chmod(dir.path().c_str(), 0755);
  }
  chmod((r + "/closed").c_str(), 0);
  chmod((r + "/shut.png").c_str(), 0);
  if (!as_root && test::readdir_names(r + "/closed").size() > 0) {
    GTEST_SKIP() << "this user reads folders whatever their permissions";
  }

  Paths expected;
  for (const std::string& name : test::readdir_names(r)) {
    if (name == "shut.png") expected.push_back(r + "/shut.png");  // listed by R: a hit
  }
  expected.push_back(r + "/open/o.png");
  EXPECT_EQ(as_root ? find_pngs_as_nobody(r) : find_pngs(r), expected);
}

}  // namespace
}  // namespace velomir
