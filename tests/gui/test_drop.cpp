// test_drop.cpp -- drops on the drop zone, delivered by tkdnd's own XDND
// handlers from a text/uri-list selection, as a drop from a file manager is.
#include <dirent.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/latin1.hpp"
#include "../support/temp_folder.hpp"
#include "drop_test.hpp"
#include "gui_test.hpp"

namespace velomir::test {
namespace {

namespace fs = std::filesystem;

class Drop : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    ASSERT_FALSE(root_.empty()) << "could not make the test's folder";
  }

  std::string at(const std::string& rel) const { return root_ + "/" + rel; }
  void file(const std::string& rel) {
    fs::create_directories(fs::path(at(rel)).parent_path());
    std::ofstream(at(rel), std::ios::binary) << "png";
  }
  std::vector<std::string> rows() {
    std::vector<std::string> ids;
    for (const tcl::Obj& id : tk({app().tree, "children", ""}).elements()) ids.push_back(id.str());
    return ids;
  }

  const TempFolder folder_{"drop"};
  const std::string root_ = folder_.path().string();
};

// A file, a folder and a second file, with blanks, braces, a dollar sign
// and Turkish letters in their names, dropped on the zone and on its label.
TEST_F(Drop, DroppedFilesAndFoldersComeInOrderWithTheirRealNames) {
  if (!start_values().has_dnd) GTEST_SKIP() << "built without the drop layer";
  const std::string first = "a b {ğü}.png";
  const std::string dir = "klasör ş";
  const std::string second = "c İ $x.PNG";
  file(first);
  file(dir + "/iç.png");
  file(dir + "/Öz.png");
  file(dir + "/not.txt");
  file(second);
  const std::string uris = "file://" + uri_escape(at(first)) + "\r\nfile://" + uri_escape(at(dir)) +
                           "\r\nfile://" + uri_escape(at(second)) + "\r\n";

  // The folder's files in the order the file system lists them.
  std::vector<std::string> inside;
  if (DIR* d = opendir(at(dir).c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n == "iç.png" || n == "Öz.png") inside.push_back(at(dir + "/" + n));
    }
    closedir(d);
  }
  std::vector<std::string> expected = {at(first)};
  expected.insert(expected.end(), inside.begin(), inside.end());
  expected.push_back(at(second));

  for (const std::string& target : {app().drop, app().drop_label}) {
    SCOPED_TRACE(target);
    app().clear_files();
    drop_uri_list(app(), target, uris);
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(app().files->entries(), expected);
    EXPECT_EQ(tk({app().tree, "item", at(first), "-text"}).str(), first);
    EXPECT_EQ(tk({app().tree, "item", at(second), "-text"}).str(), second);
    EXPECT_EQ(app().tk().get_var(kVarStatus).str(), "4 PNG hazır");
  }
}

// What the drop handler does with each name as tkdnd hands it over: a name
// of characters below U+0100 is the name's bytes (tkdnd's X11 form, one
// byte per character), whatever they are; a name that holds a character
// beyond U+00FF came decoded and stays as it is.
TEST_F(Drop, EachNameDeliveredReachesItsOwnFile) {
  struct Case {
    std::string on_disk;    // the file's real name, bytes
    std::string delivered;  // the name as the drop hands it over
    std::string queued;     // the name text the queue holds
  };
  const std::vector<Case> cases = {
      {"ğüşıöç İ.png", latin1_to_utf8("ğüşıöç İ.png"), "ğüşıöç İ.png"},  // UTF-8 bytes
      {"ğ.png", "ğ.png", "ğ.png"},                                        // U+011F is no byte
      {"caf\xE9.png", "café.png", "caf\xED\xB3\xA9.png"},                // U+00E9 is the byte E9
      {"\xC3\x83\xC2\xA9.png", latin1_to_utf8("Ã©.png"), "Ã©.png"},       // decoded once only
      {"plain.png", "plain.png", "plain.png"},
  };
  std::vector<tcl::Obj> data;
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    file(c.on_disk);
    data.emplace_back(at(c.delivered));
    expected.push_back(at(c.queued));
  }
  app().on_drop(tcl::Obj::list(data));
  EXPECT_EQ(rows(), expected);
  EXPECT_EQ(app().files->entries(), expected);
}

}  // namespace
}  // namespace velomir::test
