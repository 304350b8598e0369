// test_queue.cpp -- the file queue: sizes, adding paths by dialog, folder
// search and drop, clearing, and the output folder, on the real file list.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "gui_test.hpp"

namespace velomir::test {
namespace {

namespace fs = std::filesystem;

// A file name holding every character that would change a Tcl script or
// list if it were spliced in, and Turkish letters.
const std::string kOddName = "a {b} [c] $d ğüşıöç İ.png";

// The names in `folder`, in the order the file system lists them.
std::vector<std::string> listing(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

// `names` (all in `folder`) put in the folder's listing order.
std::vector<std::string> in_listing_order(const std::string& folder, std::vector<std::string> names) {
  const std::vector<std::string> order = listing(folder);
  const auto pos = [&](const std::string& n) { return std::find(order.begin(), order.end(), n) - order.begin(); };
  std::sort(names.begin(), names.end(), [&](const auto& a, const auto& b) { return pos(a) < pos(b); });
  return names;
}

// A GUI test with a private folder tree, which is also the current folder.
class Queue : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    char tmpl[] = "/tmp/velomir-queue-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    ASSERT_EQ(chdir(tmpl), 0);
    root_ = fs::current_path().string();  // as the program sees the current folder
  }
  void TearDown() override {
    std::error_code ec;
    fs::current_path("/", ec);
    fs::remove_all(root_, ec);
    GuiTest::TearDown();
  }

  // The absolute path of `rel` under the tree.
  std::string at(const std::string& rel) const { return root_ + "/" + rel; }
  std::vector<std::string> at(const std::vector<std::string>& rels) const {
    std::vector<std::string> out;
    for (const auto& r : rels) out.push_back(at(r));
    return out;
  }
  // Makes the file `rel` of `bytes` bytes, with its folders.
  void file(const std::string& rel, std::size_t bytes = 3) {
    fs::create_directories(fs::path(at(rel)).parent_path());
    std::ofstream(at(rel), std::ios::binary) << std::string(bytes, 'x');
  }
  void folder(const std::string& rel) { fs::create_directories(at(rel)); }
  void link(const std::string& rel, const std::string& target) {
    fs::create_directories(fs::path(at(rel)).parent_path());
    fs::create_symlink(target, at(rel));
  }

  std::vector<std::string> rows() {
    std::vector<std::string> ids;
    for (const tcl::Obj& id : tk({app().tree, "children", ""}).elements()) ids.push_back(id.str());
    return ids;
  }
  std::string row_text(const std::string& id) { return tk({app().tree, "item", id, "-text"}).str(); }
  std::vector<std::string> row_values(const std::string& id) {
    std::vector<std::string> v;
    for (const tcl::Obj& x : tk({app().tree, "item", id, "-values"}).elements()) v.push_back(x.str());
    return v;
  }
  std::string status() { return app().tk().get_var(kVarStatus).str(); }

  // The queue and the file list hold exactly `paths`, in this order.
  void expect_queue(const std::vector<std::string>& paths) {
    EXPECT_EQ(app().files->entries(), paths);
    EXPECT_EQ(rows(), paths);
  }

  // Lets the next dialog of the named kind return `answer`, recording its
  // arguments in ::dialog_args.
  void answer_dialog(const std::string& dialog, const tcl::Obj& answer) {
    app().tk().set_var("dialog_answer", answer);
    tk({"proc", dialog, "args", "set ::dialog_args $args; return $::dialog_answer"});
  }
  tcl::Obj dialog_args() { return app().tk().get_var("dialog_args"); }
  std::vector<std::string> dialog_words() {
    std::vector<std::string> words;
    for (const tcl::Obj& w : dialog_args().elements()) words.push_back(w.str());
    return words;
  }
  std::string dialog_option(const std::string& option) {
    return tk({"dict", "get", dialog_args(), option}).str();
  }

  std::string root_;
};

// ---- Size texts ---------------------------------------------------------

TEST_F(Queue, HumanSizeUsesPowersOf1024AndTiesToEven) {
  const std::vector<std::pair<std::uint64_t, std::string>> table = {
      {0, "0 B"},           {1023, "1023 B"},          {1024, "1.0 KB"},
      {1280, "1.2 KB"},     {1792, "1.8 KB"},          {1048575, "1024.0 KB"},
      {1048576, "1.0 MB"},  {5000ull << 30, "5000.0 GB"}};
  for (const auto& [n, text] : table) EXPECT_EQ(App::human_size(n), text) << n;
}

TEST_F(Queue, SizeTextKeepsThePointUnderADecimalCommaLocale) {
  const char* found = nullptr;
  for (const char* name : {"tr_TR.utf8", "tr_TR.UTF-8", "de_DE.utf8", "de_DE.UTF-8"}) {
    if (std::setlocale(LC_ALL, name)) {
      found = name;
      break;
    }
  }
  if (!found) GTEST_SKIP() << "no decimal-comma locale installed";
  std::setlocale(LC_NUMERIC, found);
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  file("big.png", 1536);
  app()._add_paths({"big.png"});
  const std::vector<std::string> values = row_values(at("big.png"));
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(values, (std::vector<std::string>{"1.5 KB", "Bekliyor"}));
}

// ---- Adding paths: a table of calls over one fixture tree ---------------

struct AddCase {
  const char* name;
  // Each inner list is one call; a leading "/" stands for the tree's root,
  // other paths are relative to the current folder (the root).
  std::vector<std::vector<std::string>> calls;
  std::vector<std::string> expected;  // relative to the root
};
void PrintTo(const AddCase& c, std::ostream* os) { *os << c.name; }

class AddPaths : public Queue, public ::testing::WithParamInterface<AddCase> {
 protected:
  void SetUp() override {
    Queue::SetUp();
    file("one.png", 1536);
    file("two.PNG", 1280);
    file("three.Png", 0);
    file("four.png.txt");
    file("five.webp");
    file("six");
    file("case/a.png");
    file("case/A.png");
    file("dirs/real.png");
    file("dirs/x.png/inner.png");  // a folder whose name ends in .png
    file("real/r.png");
    file("holder/h.png");
    link("holder/link", "../real");  // a linked folder
    link("links/flink.png", "../one.png");
    link("links/dead.png", "../missing.png");
    folder("empty");
    file("odd/" + kOddName, 5);
  }

  // The size texts the rows must show.
  std::string size_of(const std::string& rel) {
    static const std::map<std::string, std::string> sizes = {
        {"one.png", "1.5 KB"}, {"two.PNG", "1.2 KB"}, {"three.Png", "0 B"},
        {"links/flink.png", "1.5 KB"}, {"odd/" + kOddName, "5 B"}};
    auto it = sizes.find(rel);
    return it == sizes.end() ? "3 B" : it->second;
  }
};

TEST_P(AddPaths, QueuesRowsInOrder) {
  const AddCase& c = GetParam();
  for (const auto& call : c.calls) {
    std::vector<std::string> paths;
    for (const auto& p : call) paths.push_back(p.starts_with("/") ? root_ + p : p);
    app()._add_paths(paths);
  }
  expect_queue(at(c.expected));
  for (const std::string& rel : c.expected) {
    const std::string id = at(rel);
    EXPECT_EQ(tk({app().tree, "exists", id}).str(), "1") << rel;
    EXPECT_EQ(row_text(id), fs::path(rel).filename().string()) << rel;
    EXPECT_EQ(row_values(id), (std::vector<std::string>{size_of(rel), "Bekliyor"})) << rel;
  }
  EXPECT_EQ(status(), std::to_string(c.expected.size()) + " PNG hazır");
}

const AddCase kAddCases[] = {
    {"Extensions", {{"/one.png", "/two.PNG", "/three.Png", "/four.png.txt", "/five.webp", "/six"}},
     {"one.png", "two.PNG", "three.Png"}},
    {"MissingPaths", {{"/missing.png", "/missing", "/empty/none.png"}}, {}},
    {"RelativeAndUnnormalisedSpellingsAreOneEntry",
     {{"one.png", "./one.png", "/one.png", "//one.png", "/case/../one.png", "/./one.png/", "case//a.png"}},
     {"one.png", "case/a.png"}},
    {"DuplicatesAcrossCalls", {{"/one.png"}, {"/two.PNG", "/one.png"}, {"/one.png"}}, {"one.png", "two.PNG"}},
    {"LetterCaseMakesTwoEntries", {{"/case/a.png", "/case/A.png"}}, {"case/a.png", "case/A.png"}},
    {"FolderNamedPngIsSearchedNeverQueued", {{"/dirs"}}, {"dirs/real.png", "dirs/x.png/inner.png"}},
    {"FilesAroundAFolderKeepTheirPlace", {{"/one.png", "/dirs/", "/two.PNG"}},
     {"one.png", "dirs/real.png", "dirs/x.png/inner.png", "two.PNG"}},
    {"LinkedSubfolderIsNotEntered", {{"/holder"}}, {"holder/h.png"}},
    {"LinkedFolderGivenItselfIsSearched", {{"/holder/link"}}, {"holder/link/r.png"}},
    {"LinkToAFileCountsADanglingOneDoesNot", {{"/links/dead.png", "/links/flink.png"}}, {"links/flink.png"}},
    {"FolderWithoutPngs", {{"/empty"}}, {}},
    {"NothingAtAll", {{}}, {}},
    {"OddCharactersReachTheListUnchanged", {{"/odd/" + kOddName, "/odd"}}, {"odd/" + kOddName}},
};

INSTANTIATE_TEST_SUITE_P(Cases, AddPaths, ::testing::ValuesIn(kAddCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The search order: A lists x.png, B and C (in whatever order the file
// system gives); B holds b.png and D; D holds d.png; C holds c.png.  C is
// searched when the walk visits A, D only when it visits B, so d.png comes
// last even when B is listed before C.
TEST_F(Queue, FolderHitsComeInSearchOrder) {
  file("A/x.png");
  file("A/B/b.png");
  file("A/B/D/d.png");
  file("A/C/c.png");
  app()._add_paths({at("A")});
  std::vector<std::string> expected = {"A/x.png"};
  for (const std::string& sub : in_listing_order(at("A"), {"B", "C"})) {
    expected.push_back("A/" + sub + "/" + (sub == "B" ? "b.png" : "c.png"));
  }
  expected.push_back("A/B/D/d.png");
  expect_queue(at(expected));
}

// A folder P holding a.png, the folder pics.png (with p.png) and z.png.
class PicsFolder : public Queue {
 protected:
  void SetUp() override {
    Queue::SetUp();
    file("P/a.png");
    file("P/pics.png/p.png");
    file("P/z.png");
  }
};

// Through the folder dialog, pics.png is a hit of the search, so its file
// takes the folder's place among P's hits.
TEST_F(PicsFolder, FolderDialogPutsTheSubfolderFilesInItsPlace) {
  answer_dialog("tk_chooseDirectory", at("P"));
  app().add_folder();
  EXPECT_EQ(dialog_words(), (std::vector<std::string>{"-title", "PNG klasörünü seç"}));
  std::vector<std::string> expected;
  for (const std::string& n : in_listing_order(at("P"), {"a.png", "pics.png", "z.png"})) {
    expected.push_back(n == "pics.png" ? "P/pics.png/p.png" : "P/" + n);
  }
  expect_queue(at(expected));
  EXPECT_EQ(status(), "3 PNG hazır");
}

// Dropped, P is searched once: its own files first, then the subfolder's.
TEST_F(PicsFolder, DroppedParentPutsTheSubfolderFilesAfterItsOwn) {
  app().on_drop(tcl::Obj::list({at("P")}));
  std::vector<std::string> expected;
  for (const std::string& n : in_listing_order(at("P"), {"a.png", "z.png"})) expected.push_back("P/" + n);
  expected.push_back("P/pics.png/p.png");
  expect_queue(at(expected));
}

TEST_F(Queue, DropSplitsItsDataByListRules) {
  file("with blank.png");
  file(kOddName);
  // The string form of the list: braces around the names with blanks.
  const tcl::Obj data = tcl::Obj::list({at("with blank.png"), at(kOddName)});
  ASSERT_NE(data.str().find('{'), std::string::npos);
  app().on_drop(tcl::Obj(data.str()));
  expect_queue({at("with blank.png"), at(kOddName)});
  EXPECT_EQ(row_text(at(kOddName)), kOddName);
}

// ---- Failures -----------------------------------------------------------

TEST_F(Queue, ErrorWhileCollectingAddsNothing) {
  file("one.png");
  folder("gone");
  ASSERT_EQ(chdir(at("gone").c_str()), 0);
  fs::remove(at("gone"));  // the current folder can no longer be read
  EXPECT_ANY_THROW(app()._add_paths({at("one.png"), "relative.png"}));
  expect_queue({});
  EXPECT_EQ(status(), "Hazır");
}

// A file that cannot be queued is skipped, and only that file: the add goes
// on with the rest and counts the queue as always.  No entry is left
// without its row and no row made without its entry.
TEST_F(Queue, FailureWhileQueueingAFileSkipsThatFileOnly) {
  file("1.png");
  file("2.png");
  file("3.png");
  // A row that the queue does not know makes the insert for 2.png fail.
  tk({app().tree, "insert", "", "end", "-id", at("2.png"), "-text", "başka"});
  app()._add_paths({at("1.png"), at("2.png"), at("3.png"), at("2.png")});
  EXPECT_EQ(app().files->entries(), at(std::vector<std::string>{"1.png", "3.png"}));
  EXPECT_EQ(rows(), at(std::vector<std::string>{"2.png", "1.png", "3.png"}));
  EXPECT_EQ(row_text(at("2.png")), "başka");  // the other row is left alone
  EXPECT_EQ(row_values(at("3.png")), (std::vector<std::string>{"3 B", "Bekliyor"}));
  EXPECT_EQ(status(), "2 PNG hazır");

  // Once its id is free, the file is queued like any other.
  tk({app().tree, "delete", tcl::Obj::list({at("2.png")})});
  app()._add_paths({at("2.png")});
  expect_queue(at(std::vector<std::string>{"1.png", "3.png", "2.png"}));
  EXPECT_EQ(status(), "3 PNG hazır");
}

TEST_F(Queue, MalformedDropDataAddsNothing) {
  file("one.png");
  EXPECT_THROW(app().on_drop(tcl::Obj(at("one.png") + " {unclosed")), tcl::Error);
  expect_queue({});
  EXPECT_EQ(status(), "Hazır");
}

// A drop can carry a NUL (as %00); the system would read such a path only
// up to the NUL, which names another file.
TEST_F(Queue, PathWithNulNamesNoFile) {
  file("one.png");
  app()._add_paths({at("one.png") + std::string(1, '\0') + "x.png"});
  expect_queue({});
  EXPECT_EQ(status(), "0 PNG hazır");
}

// ---- Dialogs --------------------------------------------------------------

TEST_F(Queue, FileDialogAsksForPngsAndQueuesItsAnswer) {
  file("one.png");
  file(kOddName);
  answer_dialog("tk_getOpenFile", tcl::Obj::list({at(kOddName), at("one.png")}));
  app().add_files();
  EXPECT_EQ(tk({"llength", dialog_args()}).as_int(), 6);
  EXPECT_EQ(dialog_option("-title"), "PNG dosyalarını seç");
  EXPECT_EQ(dialog_option("-multiple"), "1");
  // One file type: the name PNG and the one pattern *.png.
  const tcl::Obj types = tk({"dict", "get", dialog_args(), "-filetypes"});
  ASSERT_EQ(tk({"llength", types}).as_int(), 1);
  const tcl::Obj type = tk({"lindex", types, 0});
  ASSERT_EQ(tk({"llength", type}).as_int(), 2);
  EXPECT_EQ(tk({"lindex", type, 0}).str(), "PNG");
  const tcl::Obj patterns = tk({"lindex", type, 1});
  ASSERT_EQ(tk({"llength", patterns}).as_int(), 1);
  EXPECT_EQ(tk({"lindex", patterns, 0}).str(), "*.png");

  expect_queue({at(kOddName), at("one.png")});
  EXPECT_EQ(status(), "2 PNG hazır");
}

TEST_F(Queue, CancelledFileDialogRewritesTheStatus) {
  answer_dialog("tk_getOpenFile", "");
  app().add_files();
  EXPECT_EQ(status(), "0 PNG hazır");

  file("one.png");
  app()._add_paths({at("one.png")});
  app().tk().set_var(kVarStatus, "1/1 • 1 başarılı • 0 hata");
  app().add_files();
  expect_queue({at("one.png")});
  EXPECT_EQ(status(), "1 PNG hazır");
}

TEST_F(Queue, CancelledFolderDialogChangesNothing) {
  answer_dialog("tk_chooseDirectory", "");
  app().add_folder();
  expect_queue({});
  EXPECT_EQ(status(), "Hazır");
}

TEST_F(Queue, ChosenFolderWithoutPngsRewritesTheStatus) {
  file("empty/readme.txt");
  answer_dialog("tk_chooseDirectory", at("empty"));
  app().add_folder();
  expect_queue({});
  EXPECT_EQ(status(), "0 PNG hazır");
}

// ---- Clearing -------------------------------------------------------------

TEST_F(Queue, ClearEmptiesQueueAndListAndResetsProgressOnly) {
  file("with blank.png");
  file(kOddName);
  app()._add_paths({at("with blank.png"), at(kOddName)});
  tk({app().progress, "configure", "-maximum", 7, "-value", 3});
  answer_dialog("tk_chooseDirectory", at("out"));
  app().choose_output();

  app().clear_files();
  expect_queue({});
  EXPECT_EQ(status(), "Hazır");
  EXPECT_EQ(tk({app().progress, "cget", "-value"}).as_double(), 0.0);
  EXPECT_EQ(tk({app().progress, "cget", "-maximum"}).as_double(), 7.0);
  EXPECT_EQ(app().tk().get_var(kVarOutputDir).str(), at("out"));
  EXPECT_EQ(cget(app().out_label, "-text"), at("out"));

  // The same files can be queued again afterwards.
  app()._add_paths({at(kOddName)});
  expect_queue({at(kOddName)});
}

TEST_F(Queue, ClearOnAnEmptyQueueStillResets) {
  tk({app().progress, "configure", "-value", 2});
  app().tk().set_var(kVarStatus, "Dönüşüm tamamlandı");
  app().clear_files();
  expect_queue({});
  EXPECT_EQ(status(), "Hazır");
  EXPECT_EQ(tk({app().progress, "cget", "-value"}).as_double(), 0.0);
}

// ---- Output folder --------------------------------------------------------

TEST_F(Queue, OutputFolderIsKeptExactlyAsChosen) {
  const std::string first = "/tmp/./çıktı {x} [y] $z//";  // not normalised on purpose
  answer_dialog("tk_chooseDirectory", first);
  app().choose_output();
  EXPECT_EQ(dialog_words(), (std::vector<std::string>{"-title", "WebP çıktı klasörünü seç"}));
  EXPECT_EQ(app().tk().get_var(kVarOutputDir).str(), first);
  EXPECT_EQ(cget(app().out_label, "-text"), first);

  answer_dialog("tk_chooseDirectory", "");
  app().choose_output();
  EXPECT_EQ(app().tk().get_var(kVarOutputDir).str(), first);
  EXPECT_EQ(cget(app().out_label, "-text"), first);

  answer_dialog("tk_chooseDirectory", "/srv/webp");
  app().choose_output();
  EXPECT_EQ(app().tk().get_var(kVarOutputDir).str(), "/srv/webp");
  EXPECT_EQ(cget(app().out_label, "-text"), "/srv/webp");
  EXPECT_EQ(status(), "Hazır");
}

TEST_F(Queue, CancelledOutputDialogKeepsTheDefault) {
  const std::string before = cget(app().out_label, "-text");
  answer_dialog("tk_chooseDirectory", "");
  app().choose_output();
  EXPECT_EQ(app().tk().get_var(kVarOutputDir).str(), "");
  EXPECT_EQ(cget(app().out_label, "-text"), before);
}

}  // namespace
}  // namespace velomir::test
