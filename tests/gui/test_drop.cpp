// test_drop.cpp -- drops on the drop zone, delivered by tkdnd's own XDND
// handlers from a text/uri-list selection, as a drop from a file manager is.
#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/latin1.hpp"
#include "../support/temp_folder.hpp"
#include "gui_test.hpp"

namespace velomir::test {
namespace {

namespace fs = std::filesystem;

// `bytes` percent-encoded for a file URI: every byte but the unreserved
// characters and "/" as %XX.
std::string uri_escape(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (std::isalnum(c) != 0 && c < 0x80) {
      out += static_cast<char>(c);
    } else if (c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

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

  // Drops `uris` (a text/uri-list) on `target` the way tkdnd delivers a drop
  // from another program: a drag source owns XdndSelection, and tkdnd's
  // XDND handlers run for enter, position, drop and leave.
  void drop_uri_list(const std::string& target, const std::string& uris) {
    update();
    tk({"toplevel", ".drag_source"});
    tk({"wm", "withdraw", ".drag_source"});
    tk({"update", "idletasks"});
    app().tk().set_var("drag_payload", uris);
    script("proc drag_payload {offset max} {"
           "  string range $::drag_payload $offset [expr {$offset + $max - 1}]"
           "}");
    tk({"selection", "handle", "-selection", "XdndSelection", "-type", "text/uri-list", ".drag_source",
        "drag_payload"});
    tk({"selection", "own", "-selection", "XdndSelection", ".drag_source"});
    const tcl::Obj source = tk({"winfo", "id", ".drag_source"});
    const tcl::Obj types = tcl::Obj::list({"text/uri-list"});
    tk({"tkdnd::xdnd::_HandleXdndEnter", target, source, types});
    const tcl::Obj x = tk({"winfo", "rootx", target});
    const tcl::Obj y = tk({"winfo", "rooty", target});
    EXPECT_EQ(tk({"tkdnd::xdnd::_HandleXdndPosition", target, x, y, source}).str(), "copy");
    tk({"tkdnd::xdnd::_HandleXdndDrop", 0});
    tk({"tkdnd::xdnd::_HandleXdndLeave"});
    update();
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
    drop_uri_list(target, uris);
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(app().files->entries(), expected);
    EXPECT_EQ(tk({app().tree, "item", at(first), "-text"}).str(), first);
    EXPECT_EQ(tk({app().tree, "item", at(second), "-text"}).str(), second);
    EXPECT_EQ(app().tk().get_var(kVarStatus).str(), "4 PNG hazır");
    tk({"destroy", ".drag_source"});
  }
}

// What the drop handler does with each name as tkdnd hands it over: bytes
// read as Latin-1 become the UTF-8 name again; a name delivered correctly,
// or one that is no UTF-8 when read as bytes, stays as it came.
TEST_F(Drop, NamesAreRestoredOnlyWhenCertain) {
  struct Case {
    std::string on_disk;    // the file's real name
    std::string delivered;  // the name as the drop hands it over
  };
  const std::vector<Case> cases = {
      {"ğüşıöç İ.png", latin1_to_utf8("ğüşıöç İ.png")},  // tkdnd's X11 form
      {"ğ.png", "ğ.png"},         // already right: U+011F is no byte
      {"café.png", "café.png"},   // U+00E9 alone is no valid UTF-8 byte sequence
      {"plain.png", "plain.png"},
  };
  std::vector<tcl::Obj> data;
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    file(c.on_disk);
    data.emplace_back(at(c.delivered));
    expected.push_back(at(c.on_disk));
  }
  app().on_drop(tcl::Obj::list(data));
  EXPECT_EQ(rows(), expected);
}

}  // namespace
}  // namespace velomir::test
