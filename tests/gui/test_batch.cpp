// test_batch.cpp -- the batch conversion through the real convert button:
// row states, progress, status line, the closing summary, the output files,
// and the worker meeting the GUI thread (options read while a file is being
// converted, the queue changed during a batch).
//
// The worker is held at a known point with App::after_decode_hook, which it
// calls right after a picture has been decoded; the test turns the event
// loop meanwhile, since the worker's reads of the options wait for the GUI
// thread.
#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "batch_test.hpp"
#include "core/picture.hpp"
#include "core/texts.hpp"
#include "core/webp_writer.hpp"

namespace velomir::test {
namespace {

namespace fs = std::filesystem;

// Holds the worker in after_decode_hook.  Held by shared_ptr in the hook, so
// a worker still inside it never touches a finished test's memory.
class Gate {
 public:
  // Worker: records `src` and waits until this arrival is let through.
  void arrive(const std::string& src) {
    std::unique_lock lock(mutex_);
    arrivals_.push_back(src);
    const std::size_t me = arrivals_.size();
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_ || passes_ >= me; });
  }
  // Test: lets the next held arrival go on.
  void release() {
    std::lock_guard lock(mutex_);
    ++passes_;
    changed_.notify_all();
  }
  // Test: holds nobody any more.
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  std::vector<std::string> arrivals() {
    std::lock_guard lock(mutex_);
    return arrivals_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> arrivals_;
  std::size_t passes_ = 0;
  bool open_ = false;
};

// What a message window shows.
struct Popup {
  std::string title, symbol, colour, message;
};

class Batch : public BatchTest {
 protected:
  Batch() : BatchTest("batch") {}
  void TearDown() override {
    gate_->open();
    BatchTest::TearDown();
  }

  // A photo-like RGB PNG of w x h pixels (smooth shading and a little noise),
  // written by Tk's own PNG writer.  Different seeds give different pictures.
  fs::path png(const std::string& rel, int w = 96, int h = 64, unsigned seed = 1) {
    const fs::path p = at(rel);
    fs::create_directories(p.parent_path());
    std::uint32_t state = seed * 2654435761u + 12345u;
    std::vector<tcl::Obj> rows;
    for (int y = 0; y < h; ++y) {
      std::vector<tcl::Obj> row;
      for (int x = 0; x < w; ++x) {
        state = state * 1664525u + 1013904223u;
        const int noise = static_cast<int>(state >> 28);
        char colour[8];
        std::snprintf(colour, sizeof colour, "#%02x%02x%02x", (x * 255 / w + noise) & 0xff,
                      (y * 255 / h + noise) & 0xff, ((x + y) * 2 + seed * 40) & 0xff);
        row.emplace_back(colour);
      }
      rows.push_back(tcl::Obj::list(row));
    }
    const std::string img = tk({"image", "create", "photo", "-width", w, "-height", h}).str();
    tk({img, "put", tcl::Obj::list(rows), "-to", 0, 0});
    tk({img, "write", p.string(), "-format", "png"});
    tk({"image", "delete", img});
    return p;
  }

  // Adds an iCCP chunk after IHDR and an eXIf chunk after the image data.
  static void add_metadata(const fs::path& p, const Bytes& profile, const Bytes& exif) {
    Bytes file = read_bytes(p);
    Bytes iccp = {'i', 'c', 'c', 0, 0};  // name, its NUL, method 0
    uLongf len = compressBound(profile.size());
    Bytes packed(len);
    ASSERT_EQ(compress2(packed.data(), &len, profile.data(), profile.size(), 9), Z_OK);
    iccp.insert(iccp.end(), packed.begin(), packed.begin() + static_cast<long>(len));
    const std::size_t after_ihdr = 8 + 25;
    const std::size_t before_iend = file.size() - 12;
    Bytes out(file.begin(), file.begin() + after_ihdr);
    const Bytes c1 = png_chunk("iCCP", iccp);
    out.insert(out.end(), c1.begin(), c1.end());
    out.insert(out.end(), file.begin() + after_ihdr, file.begin() + static_cast<long>(before_iend));
    const Bytes c2 = png_chunk("eXIf", exif);
    out.insert(out.end(), c2.begin(), c2.end());
    out.insert(out.end(), file.begin() + static_cast<long>(before_iend), file.end());
    write_bytes(p, out);
  }

  void queue(const std::vector<fs::path>& paths) {
    std::vector<std::string> texts;
    for (const auto& p : paths) texts.push_back(p.string());
    app()._add_paths(texts);
  }

  // Clicks the convert button (with the hook set when `hold` is true).
  void convert(bool hold = false) {
    if (hold) {
      app().after_decode_hook = [g = gate_](const std::string& src) { g->arrive(src); };
    } else {
      app().after_decode_hook = nullptr;
    }
    update();
    tk({app().convert_btn, "invoke"});
  }

  // Runs the event loop until the worker has reached the hook `n` times.
  bool reached(std::size_t n) {
    return wait_until([&] { return gate_->arrivals().size() >= n; });
  }

  std::string row_size(const fs::path& p) {
    return tk({app().tree, "item", p.string(), "-values"}).elements().at(0).str();
  }
  std::string button_state() { return cget(app().convert_btn, "-state"); }
  long long progress_value() { return tk({app().progress, "cget", "-value"}).as_int(); }
  long long progress_maximum() { return tk({app().progress, "cget", "-maximum"}).as_int(); }

  // The message windows open now, oldest first.
  std::vector<Popup> popups() {
    std::vector<Popup> out;
    for (const tcl::Obj& w : tk({"winfo", "children", "."}).elements()) {
      if (tk({"winfo", "class", w}).str() != "Toplevel") continue;
      std::vector<std::string> labels;
      collect_labels(w.str(), labels);
      if (labels.size() < 3) continue;
      out.push_back({tk({"wm", "title", w}).str(), cget(labels[0], "-text"), cget(labels[0], "-fg"),
                     cget(labels[2], "-text")});
    }
    return out;
  }
  void collect_labels(const std::string& w, std::vector<std::string>& out) {
    for (const tcl::Obj& c : tk({"winfo", "children", w}).elements()) {
      if (tk({"winfo", "class", c}).str() == "Label") out.push_back(c.str());
      collect_labels(c.str(), out);
    }
  }

  // The bytes our encoder gives for `src` with `settings`.
  static Bytes expected_webp(const fs::path& src, const EncodeSettings& settings) {
    return encode_webp(read_picture(src), settings);
  }
  static EncodeSettings lossy(int quality) {
    EncodeSettings s;
    s.lossless = false;
    s.quality = quality;
    return s;
  }

  std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
};

TEST_F(Batch, OneFileThroughTheConvertButton) {
  // A name that would break a script if it were spliced into one.
  const fs::path src = png("in/ğ {x} [y] $z.PNG", 160, 120);
  queue({src});
  const std::string size_text = row_size(src);
  convert(true);
  ASSERT_TRUE(reached(1));
  // Held after decoding: the row is being worked on, the button is off, and
  // the progress bar is set for the batch.
  EXPECT_TRUE(wait_until([&] { return row_state(src) == "İşleniyor…"; }));
  EXPECT_EQ(button_state(), "disabled");
  EXPECT_EQ(progress_maximum(), 1);
  EXPECT_EQ(progress_value(), 0);
  gate_->release();
  ASSERT_TRUE(finished());

  const fs::path dst = at("in/ğ {x} [y] $z.webp");
  ASSERT_TRUE(fs::exists(dst));
  EXPECT_EQ(read_bytes(dst), expected_webp(src, lossy(85)));
  const std::int64_t a = size_of(src), b = size_of(dst);
  ASSERT_LT(b, a);
  EXPECT_EQ(row_state(src), result_text(a, b));
  EXPECT_EQ(row_size(src), size_text);  // the size column stays
  EXPECT_EQ(statuses_, (std::vector<std::string>{"1 PNG hazır", "1/1 • 1 başarılı • 0 hata",
                                                  "Dönüşüm tamamlandı"}));
  EXPECT_EQ(button_state(), "normal");
  EXPECT_EQ(progress_value(), 1);

  const auto shown = popups();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "Dönüşüm tamamlandı");
  EXPECT_EQ(shown[0].symbol, "✓");
  EXPECT_EQ(shown[0].message, summary_text(1, 0, a, b));
  EXPECT_EQ(shown[0].message.rfind("1 dosya başarıyla dönüştürüldü.\nToplam kazanç: ", 0), 0u);
}

TEST_F(Batch, EmptyQueueWarnsAndChangesNothing) {
  tk({"set", std::string(kVarStatus), "önceki durum"});
  tk({app().progress, "configure", "-maximum", 7, "-value", 3});
  convert();
  pump(200);
  const auto shown = popups();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "Dosya gerekli");
  EXPECT_EQ(shown[0].message, "Önce en az bir PNG dosyası ekleyin.");
  EXPECT_EQ(shown[0].symbol, "!");
  EXPECT_EQ(shown[0].colour, "#ffc857");  // the "warn" kind
  EXPECT_EQ(button_state(), "normal");
  EXPECT_EQ(progress_maximum(), 7);
  EXPECT_EQ(progress_value(), 3);
  EXPECT_EQ(statuses_, std::vector<std::string>{"önceki durum"});
}

TEST_F(Batch, FailingFileAmidGoodOnesKeepsItsOldWebp) {
  const fs::path a = png("a.png", 96, 64, 1);
  const fs::path bad = at("bad.png");
  std::ofstream(bad) << "this is no picture at all";
  const fs::path c = png("c.png", 96, 64, 3);
  // A WebP of the failing file's name from before survives its failure.
  const Bytes old_webp = {'o', 'l', 'd'};
  write_bytes(at("bad.webp"), old_webp);
  queue({a, bad, c});
  convert();
  ASSERT_TRUE(finished());

  EXPECT_EQ(row_state(bad), "Hata");
  EXPECT_EQ(read_bytes(at("bad.webp")), old_webp);
  const std::int64_t sa = size_of(a), sc = size_of(c);
  const std::int64_t wa = size_of(at("a.webp")), wc = size_of(at("c.webp"));
  EXPECT_EQ(row_state(a), result_text(sa, wa));
  EXPECT_EQ(row_state(c), result_text(sc, wc));
  EXPECT_EQ(statuses_, (std::vector<std::string>{"3 PNG hazır", "1/3 • 1 başarılı • 0 hata",
                                                  "2/3 • 1 başarılı • 1 hata", "3/3 • 2 başarılı • 1 hata",
                                                  "Dönüşüm tamamlandı"}));
  const auto shown = popups();
  ASSERT_EQ(shown.size(), 1u);
  // The failed file counts in no total.
  EXPECT_EQ(shown[0].message, summary_text(2, 1, sa + sc, wa + wc));
  EXPECT_EQ(shown[0].message.rfind("2 dosya başarıyla dönüştürüldü.  1 hata.\n", 0), 0u);
  // No temporary file is left behind.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(root_)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.png", "a.webp", "bad.png", "bad.webp", "c.png", "c.webp"}));
}

// ---- Output folders and files that cannot be used --------------------------

struct OutputFailureCase {
  const char* name;
  // Prepares the test's folder and returns the output folder to choose.
  std::string (*prepare)(const fs::path& root);
};

void PrintTo(const OutputFailureCase& c, std::ostream* os) { *os << c.name; }

std::string plain_file(const fs::path& root) {
  std::ofstream(root / "plain-file") << "x";
  return (root / "plain-file").string();
}

const OutputFailureCase kOutputFailures[] = {
    {"FolderNamesAFile", plain_file},
    {"FolderBelowAFile", [](const fs::path& root) { return plain_file(root) + "/sub"; }},
    // A folder that exists but takes no new file, whoever asks (also root).
    {"FolderTakesNoFile", [](const fs::path&) { return std::string("/proc"); }},
    {"OutputNameIsAFolder",
     [](const fs::path& root) {
       fs::create_directories(root / "out/a.webp");
       fs::create_directories(root / "out/b.webp");
       return (root / "out").string();
     }},
};

class BatchOutputFailure : public Batch, public ::testing::WithParamInterface<OutputFailureCase> {};

TEST_P(BatchOutputFailure, FailsEveryFileAndLeavesNothing) {
  const fs::path a = png("src/a.png");
  const fs::path b = png("src/b.png", 96, 64, 2);
  tk({"set", std::string(kVarOutputDir), GetParam().prepare(root_)});
  queue({a, b});
  convert();
  ASSERT_TRUE(finished());
  EXPECT_EQ(row_state(a), "Hata");
  EXPECT_EQ(row_state(b), "Hata");
  ASSERT_EQ(popups().size(), 1u);
  EXPECT_EQ(popups()[0].message, "0 dosya başarıyla dönüştürüldü.  2 hata.");
  EXPECT_EQ(statuses_.at(statuses_.size() - 2), "2/2 • 0 başarılı • 2 hata");
  // No WebP and no temporary file anywhere in the test's folder.
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root_)) {
    if (e.is_regular_file()) files.push_back(fs::relative(e.path(), root_).string());
  }
  std::sort(files.begin(), files.end());
  std::vector<std::string> expected = {"src/a.png", "src/b.png"};
  if (fs::exists(root_ / "plain-file")) expected.insert(expected.begin(), "plain-file");
  EXPECT_EQ(files, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchOutputFailure, ::testing::ValuesIn(kOutputFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Batch, SourceEmptiedAfterDecodingFailsWithoutCounting) {
  // No reduction exists against an empty source: the file is a failure
  // only, counted in no total.
  const fs::path a = png("a.png");
  queue({a});
  convert(true);
  ASSERT_TRUE(reached(1));
  fs::resize_file(a, 0);
  gate_->release();
  ASSERT_TRUE(finished());
  EXPECT_EQ(row_state(a), "Hata");
  EXPECT_EQ(statuses_[1], "1/1 • 0 başarılı • 1 hata");
  ASSERT_EQ(popups().size(), 1u);
  EXPECT_EQ(popups()[0].message, "0 dosya başarıyla dönüştürüldü.  1 hata.");
}

TEST_F(Batch, SecondBatchConvertsAgainAndOverwrites) {
  const fs::path a = png("a.png", 96, 64, 1);
  const fs::path b = png("b.png", 96, 64, 2);
  queue({a, b});
  convert();
  ASSERT_TRUE(finished());
  const std::string first_b = row_state(b);
  write_bytes(at("a.webp"), {'x'});
  write_bytes(at("b.webp"), {'y'});

  tk({"set", std::string(kVarQuality), 70});
  convert(true);
  ASSERT_TRUE(reached(1));
  // A new batch resets no row: b shows its earlier result until its turn.
  EXPECT_EQ(row_state(b), first_b);
  EXPECT_EQ(button_state(), "disabled");
  gate_->open();
  ASSERT_TRUE(finished(2));
  EXPECT_EQ(read_bytes(at("a.webp")), expected_webp(a, lossy(70)));
  EXPECT_EQ(read_bytes(at("b.webp")), expected_webp(b, lossy(70)));
  EXPECT_EQ(row_state(b), result_text(size_of(b), size_of(at("b.webp"))));
  EXPECT_EQ(popups().size(), 2u);
  EXPECT_EQ(button_state(), "normal");
}

// ---- Options changed while a file is being converted --------------------

struct OptionCase {
  const char* name;
  const char* variable;  // set while the worker is held after decoding
  int value;
  EncodeSettings expected;
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class BatchOptions : public Batch, public ::testing::WithParamInterface<OptionCase> {};

const Bytes kProfile(300, 0x5a);
const Bytes kExif = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0};

EncodeSettings settings(bool lossless, int quality, bool metadata) {
  EncodeSettings s;
  s.lossless = lossless;
  s.quality = quality;
  if (metadata) {
    s.icc = kProfile;
    s.exif = kExif;
  }
  return s;
}

TEST_P(BatchOptions, ChangeAfterOpeningAppliesToThatFile) {
  const OptionCase& c = GetParam();
  const fs::path a = png("a.png", 96, 64, 1);
  add_metadata(a, kProfile, kExif);
  queue({a});
  convert(true);
  ASSERT_TRUE(reached(1));
  tk({"set", c.variable, c.value});
  gate_->release();
  ASSERT_TRUE(finished());
  ASSERT_EQ(row_state(a).find("Hata"), std::string::npos);
  const Bytes out = read_bytes(at("a.webp"));
  EXPECT_EQ(out, expected_webp(a, c.expected));
  EXPECT_NE(out, expected_webp(a, settings(false, 85, false)));  // the case tells them apart
}

INSTANTIATE_TEST_SUITE_P(
    Options, BatchOptions,
    ::testing::Values(OptionCase{"Quality", "velomir_quality", 60, settings(false, 60, false)},
                      OptionCase{"Lossless", "velomir_lossless", 1, settings(true, 0, false)},
                      OptionCase{"KeepMetadata", "velomir_keep_metadata", 1, settings(false, 85, true)}),
    [](const auto& info) { return std::string(info.param.name); });

// Which option variables the worker reads for one file, and when: the
// output folder before the picture is opened, the save settings only once it
// is decoded, and the quality only in lossy mode.  Every read the GUI thread
// answers goes through Tcl, so a read trace sees each one.
struct ReadCase {
  const char* name;
  bool lossless;
  bool output_folder_chosen;
  std::vector<std::string> before_decode;
  std::vector<std::string> after_decode;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

const std::string kOut(kVarOutputDir), kLossless(kVarLossless), kQuality(kVarQuality),
    kKeep(kVarKeepMetadata);

const ReadCase kReadCases[] = {
    {"LossyBesideTheSource", false, false, {kOut}, {kLossless, kQuality, kKeep}},
    {"LosslessBesideTheSource", true, false, {kOut}, {kLossless, kKeep}},
    // A chosen folder is read a second time.
    {"LossyToAChosenFolder", false, true, {kOut, kOut}, {kLossless, kQuality, kKeep}},
    {"LosslessToAChosenFolder", true, true, {kOut, kOut}, {kLossless, kKeep}},
};

class BatchReads : public Batch, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(BatchReads, EachOptionIsReadAtItsPoint) {
  const ReadCase& c = GetParam();
  const fs::path a = png("a.png");
  tk({"set", kLossless, c.lossless ? 1 : 0});
  if (c.output_folder_chosen) tk({"set", kOut, at("out").string()});
  std::vector<std::string> reads;
  const tcl::Obj log = app().tk().command([&reads](tcl::Args args) -> tcl::Obj {
    reads.push_back(tcl::Obj(args[0]).str());
    return {};
  });
  for (const std::string& v : {kOut, kLossless, kQuality, kKeep}) {
    tk({"trace", "add", "variable", v, "read", tcl::Obj::list({log})});
  }
  queue({a});
  convert(true);
  ASSERT_TRUE(reached(1));
  EXPECT_EQ(reads, c.before_decode);
  gate_->release();
  ASSERT_TRUE(finished());
  std::vector<std::string> all = c.before_decode;
  all.insert(all.end(), c.after_decode.begin(), c.after_decode.end());
  EXPECT_EQ(reads, all);
  EXPECT_TRUE(fs::exists(c.output_folder_chosen ? at("out/a.webp") : at("a.webp")));
  EXPECT_NE(row_state(a), "Hata");
  for (const std::string& v : {kOut, kLossless, kQuality, kKeep}) {
    tk({"trace", "remove", "variable", v, "read", tcl::Obj::list({log})});
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchReads, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Batch, SameStemFromTwoFoldersLaterReplacesEarlier) {
  const fs::path x = png("x/p.png", 96, 64, 1);
  const fs::path y = png("y/p.png", 160, 90, 2);
  tk({"set", std::string(kVarOutputDir), at("out").string()});
  queue({x, y});
  convert(true);
  ASSERT_TRUE(reached(1));
  gate_->release();
  ASSERT_TRUE(reached(2));
  // x is done: its WebP carries the shared name until y replaces it.
  const fs::path dst = at("out/p.webp");
  ASSERT_EQ(read_bytes(dst), expected_webp(x, lossy(85)));
  const std::int64_t wx = size_of(dst);
  gate_->release();
  ASSERT_TRUE(finished());
  EXPECT_EQ(read_bytes(dst), expected_webp(y, lossy(85)));
  const std::int64_t wy = size_of(dst);
  ASSERT_NE(wx, wy);
  // Each row and the totals hold each file's own output as it was written.
  EXPECT_EQ(row_state(x), result_text(size_of(x), wx));
  EXPECT_EQ(row_state(y), result_text(size_of(y), wy));
  ASSERT_EQ(popups().size(), 1u);
  EXPECT_EQ(popups()[0].message, summary_text(2, 0, size_of(x) + size_of(y), wx + wy));
}

TEST_F(Batch, OutputNameIsTheStemAndWebp) {
  struct NameCase {
    const char* source;
    const char* output;
  };
  const NameCase cases[] = {
      {"photo.PNG", "photo.webp"},
      {".png", ".png.webp"},  // a leading dot begins no extension
      {"a.b.png", "a.b.webp"},
  };
  std::vector<fs::path> sources;
  std::vector<std::string> expected;
  unsigned seed = 1;
  for (const NameCase& c : cases) {
    sources.push_back(png(c.source, 48, 32, seed++));
    expected.push_back(c.source);
    expected.push_back(c.output);
  }
  queue(sources);
  convert();
  ASSERT_TRUE(finished());
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(root_)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  for (std::size_t i = 0; i < sources.size(); ++i) {
    EXPECT_EQ(read_bytes(at(cases[i].output)), expected_webp(sources[i], lossy(85))) << cases[i].source;
  }
}

TEST_F(Batch, OutputFolderChosenDuringABatchAppliesFromTheNextFile) {
  const fs::path a = png("src/a.png", 96, 64, 1);
  const fs::path b = png("src/b.png", 96, 64, 2);
  tk({"set", std::string(kVarOutputDir), at("out1").string()});
  // The folder dialog answers for the user.
  tk({"proc", "tk_chooseDirectory", "args", tcl::Obj::list({"return", at("out2/deeper").string()})});
  queue({a, b});
  convert(true);
  ASSERT_TRUE(reached(1));
  app().choose_output();
  gate_->open();
  ASSERT_TRUE(finished());
  EXPECT_TRUE(fs::exists(at("out1/a.webp")));
  EXPECT_TRUE(fs::exists(at("out2/deeper/b.webp")));  // created with its parents
  EXPECT_FALSE(fs::exists(at("out1/b.webp")));
  EXPECT_FALSE(fs::exists(at("out2/deeper/a.webp")));
  EXPECT_EQ(popups().size(), 1u);
  EXPECT_EQ(statuses_.at(statuses_.size() - 2), "2/2 • 2 başarılı • 0 hata");
}

// ---- The queue changed during a batch -----------------------------------

TEST_F(Batch, FilesAddedDuringABatchAreConvertedByIt) {
  const fs::path a = png("a.png", 96, 64, 1);
  const fs::path b = png("b.png", 96, 64, 2);
  queue({a});
  convert(true);
  ASSERT_TRUE(reached(1));
  queue({b});
  gate_->open();
  ASSERT_TRUE(finished());
  EXPECT_TRUE(fs::exists(at("b.webp")));
  EXPECT_EQ(row_state(b), result_text(size_of(b), size_of(at("b.webp"))));
  // The maximum stays at the length the batch started with.
  EXPECT_EQ(progress_maximum(), 1);
  EXPECT_EQ(progress_value(), 2);
  EXPECT_EQ(statuses_.at(statuses_.size() - 2), "2/2 • 2 başarılı • 0 hata");
}

TEST_F(Batch, ClearingLetsTheCurrentFileFinishThenEnds) {
  const fs::path a = png("a.png", 96, 64, 1);
  const fs::path b = png("b.png", 96, 64, 2);
  const fs::path c = png("c.png", 96, 64, 3);
  queue({a, b, c});
  convert(true);
  ASSERT_TRUE(reached(1));
  gate_->release();
  ASSERT_TRUE(reached(2));
  app().clear_files();
  gate_->release();
  ASSERT_TRUE(finished());
  EXPECT_TRUE(fs::exists(at("b.webp")));  // the current file finished
  EXPECT_FALSE(fs::exists(at("c.webp")));
  EXPECT_EQ(tk({app().tree, "children", ""}).str(), "");  // no row came back
  EXPECT_EQ(statuses_, (std::vector<std::string>{"3 PNG hazır", "1/3 • 1 başarılı • 0 hata", "Hazır",
                                                  "2/0 • 2 başarılı • 0 hata", "Dönüşüm tamamlandı"}));
  EXPECT_EQ(progress_value(), 2);
  ASSERT_EQ(popups().size(), 1u);
  EXPECT_EQ(popups()[0].message,
            summary_text(2, 0, size_of(a) + size_of(b), size_of(at("a.webp")) + size_of(at("b.webp"))));
  EXPECT_EQ(gate_->arrivals(), (std::vector<std::string>{a.string(), b.string()}));
}

TEST_F(Batch, ClearAndAddBeforeTheWorkerMovesOnSkipsByPosition) {
  const fs::path a = png("a.png", 96, 64, 1);
  const fs::path b = png("b.png", 96, 64, 2);
  const fs::path d = png("d.png", 96, 64, 4);
  const fs::path e = png("e.png", 96, 64, 5);
  const fs::path f = png("f.png", 96, 64, 6);
  queue({a, b});
  convert(true);
  ASSERT_TRUE(reached(1));
  gate_->release();
  ASSERT_TRUE(reached(2));  // working on position 2
  app().clear_files();
  queue({d, e, f});
  gate_->release();
  ASSERT_TRUE(reached(3));
  gate_->release();
  ASSERT_TRUE(finished());
  // Position 3 of the new queue is f; d and e lie behind the worker.
  EXPECT_EQ(gate_->arrivals(), (std::vector<std::string>{a.string(), b.string(), f.string()}));
  EXPECT_EQ(row_state(d), "Bekliyor");
  EXPECT_EQ(row_state(e), "Bekliyor");
  EXPECT_EQ(row_state(f), result_text(size_of(f), size_of(at("f.webp"))));
  EXPECT_FALSE(fs::exists(at("d.webp")));
  EXPECT_FALSE(fs::exists(at("e.webp")));
  EXPECT_EQ(statuses_.at(statuses_.size() - 3), "2/3 • 2 başarılı • 0 hata");
  EXPECT_EQ(statuses_.at(statuses_.size() - 2), "3/3 • 3 başarılı • 0 hata");
  EXPECT_EQ(progress_value(), 3);
}

}  // namespace
}  // namespace velomir::test
