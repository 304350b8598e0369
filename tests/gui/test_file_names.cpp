// test_file_names.cpp -- file names that are not valid UTF-8, from the folder
// search and from a real XDND drop through to their WebP files: every file is
// queued once, under its own name text, with a row of its own, in the order
// it was found, and converted to its own WebP name, never to a twin's.
//
// The fixture is made and checked with byte names directly (the file system's
// own form), never through the program's conversions.  Each picture has a
// width of its own, read back from its WebP file with libwebp, so a WebP file
// made from the wrong source shows.
#include <dirent.h>
#include <webp/decode.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "batch_test.hpp"
#include "drop_test.hpp"

namespace velomir::test {
namespace {

namespace fs = std::filesystem;

// One PNG file of the fixture.
struct NamedFile {
  std::string bytes;  // its path below the folder, as the file system holds it
  std::string text;   // the same path as a name text (U+DC00 + b stands for byte b)
  std::string shown;  // the text of its row
};

const std::string kSubfolder = "d\xE2\x82r";  // breaks off a three-byte sequence

const std::vector<NamedFile> kFiles = {
    {"M\xC3\xBCller.png", "M\xC3\xBCller.png", "M\xC3\xBCller.png"},          // UTF-8
    {"M\xFCller.png", "M\xED\xB3\xBCller.png", "M\xEF\xBF\xBDller.png"},       // its Latin-1 twin
    {"caf\xE9.png", "caf\xED\xB3\xA9.png", "caf\xEF\xBF\xBD.png"},             // Latin-1, no twin
    {"\xC3\x83\xC2\xA9.png", "\xC3\x83\xC2\xA9.png", "\xC3\x83\xC2\xA9.png"},  // "Ã©": UTF-8 of Latin-1 letters
    {"\xC3\xA9.png", "\xC3\xA9.png", "\xC3\xA9.png"},                          // "é": what "Ã©" decodes to
    {"\x80.png", "\xED\xB2\x80.png", "\xEF\xBF\xBD.png"},                      // a lone continuation byte
    {"\xED\xB2\x80.png", "\xED\xB3\xAD\xED\xB2\xB2\xED\xB2\x80.png",          // the bytes of its stand-in
     "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.png"},
    {"\xF0\x9F\x93\x81\xFF.png", "\xF0\x9F\x93\x81\xED\xB3\xBF.png", "\xF0\x9F\x93\x81\xEF\xBF\xBD.png"},
    {"f.png", "f.png", "f.png"},
    {"b.png", "b.png", "b.png"},
    {kSubfolder + "/M\xFCller.png", "d\xED\xB3\xA2\xED\xB2\x82r/M\xED\xB3\xBCller.png", "M\xEF\xBF\xBDller.png"},
};

// The names in `folder` (bytes), in the order the file system lists them.
std::vector<std::string> listing(const fs::path& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  return names;
}

class FileNames : public BatchTest {
 protected:
  FileNames() : BatchTest("names") {}

  void SetUp() override {
    BatchTest::SetUp();
    if (HasFatalFailure()) return;
    fs::create_directory(root_ / kSubfolder);
    for (std::size_t i = 0; i < kFiles.size(); ++i) {
      write_bytes(root_ / kFiles[i].bytes, noise_png(width(i), 4, static_cast<std::uint32_t>(i + 1)));
    }
  }

  static std::uint32_t width(std::size_t i) { return 8 + static_cast<std::uint32_t>(i); }
  // The folder's path is plain ASCII: as bytes and as text the same.
  std::string text_of(std::size_t i) const { return root_.string() + "/" + kFiles[i].text; }

  // The fixture's files in the order the folder search gives them: the
  // folder's own hits in listing order, then those of its subfolder.
  std::vector<std::size_t> search_order() const {
    std::vector<std::size_t> order;
    for (const std::string& prefix : {std::string(), kSubfolder + "/"}) {
      for (const std::string& name : listing(root_ / prefix)) {
        for (std::size_t i = 0; i < kFiles.size(); ++i) {
          if (kFiles[i].bytes == prefix + name) order.push_back(i);
        }
      }
    }
    return order;
  }

  std::vector<std::string> values(const std::string& id) {
    std::vector<std::string> out;
    for (const tcl::Obj& v : tk({app().tree, "item", id, "-values"}).elements()) out.push_back(v.str());
    return out;
  }

  // The queue and the rows hold exactly the files `order`, each once under
  // its own name text; the batch then writes each file's own WebP file.
  void expect_queued_and_converted(const std::vector<std::size_t>& order) {
    ASSERT_EQ(order.size(), kFiles.size());
    std::vector<std::string> expected;
    for (const std::size_t i : order) expected.push_back(text_of(i));
    EXPECT_EQ(app().files->entries(), expected);
    std::vector<std::string> rows;
    for (const tcl::Obj& id : tk({app().tree, "children", ""}).elements()) rows.push_back(id.str());
    EXPECT_EQ(rows, expected);
    for (const std::size_t i : order) {
      EXPECT_EQ(tk({app().tree, "item", text_of(i), "-text"}).str(), kFiles[i].shown) << i;
      EXPECT_EQ(values(text_of(i)), (std::vector<std::string>{human_size(static_cast<std::uint64_t>(size_of(root_ / kFiles[i].bytes))),
                                                             std::string(kStateWaiting)}))
          << i;
    }
    EXPECT_EQ(app().tk().get_var(kVarStatus).str(), std::to_string(kFiles.size()) + " PNG hazır");

    update();
    tk({app().convert_btn, "invoke"});
    ASSERT_TRUE(finished());
    for (std::size_t i = 0; i < kFiles.size(); ++i) {
      SCOPED_TRACE(kFiles[i].text);
      const std::string& png = kFiles[i].bytes;
      const fs::path webp = root_ / (png.substr(0, png.size() - 4) + ".webp");
      const Bytes bytes = read_bytes(webp);
      int w = 0;
      int h = 0;
      ASSERT_TRUE(WebPGetInfo(bytes.data(), bytes.size(), &w, &h) != 0) << "no WebP file of its own";
      EXPECT_EQ(static_cast<std::uint32_t>(w), width(i));
      EXPECT_NE(values(text_of(i)).at(1), std::string(kStateFailed));
    }
    // Nothing else was written: no twin's name got a file of its own.
    std::size_t webps = 0;
    for (const std::string& prefix : {std::string(), kSubfolder + "/"}) {
      for (const std::string& name : listing(root_ / prefix)) webps += name.ends_with(".webp") ? 1 : 0;
    }
    EXPECT_EQ(webps, kFiles.size());
  }
};

TEST_F(FileNames, FolderSearchQueuesAndConvertsEachFileUnderItsOwnName) {
  tk({"proc", "tk_chooseDirectory", "args", tcl::Obj::list({"return", root_.string()})});
  app().add_folder();
  expect_queued_and_converted(search_order());
}

TEST_F(FileNames, DropQueuesAndConvertsEachFileUnderItsOwnName) {
  if (!start_values().has_dnd) GTEST_SKIP() << "built without the drop layer";
  std::string uris;
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < kFiles.size(); ++i) {
    uris += "file://" + uri_escape((root_ / kFiles[i].bytes).native()) + "\r\n";
    order.push_back(i);
  }
  drop_uri_list(app(), app().drop, uris);
  expect_queued_and_converted(order);
}

}  // namespace
}  // namespace velomir::test
