// batch_engine_test.cpp -- the batch engine's decisions, without a display:
// when each option is read, what a failing file changes, the counts and the
// summary, a queue that grows or is cleared during the batch, and a host
// that goes away.
//
// The host here answers every read at once from its own fields and writes
// down each read and each telling in the order the engine makes them.  A
// test may act at any read (change the queue or an answer, or throw), the
// way a user acts while the worker waits for the GUI thread.
#include "batch_engine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/texts.hpp"
#include "support/png_builder.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace velomir {
namespace {

class RecordingHost : public BatchHost {
 public:
  // The answers.
  std::string out;
  bool lossless_mode = false;
  double quality_value = 85;
  bool keep = false;
  // Runs at each read (its name, and the file being converted), before the
  // answer is given.
  std::function<void(const std::string& read, const std::string& src)> at_read;

  // Everything the engine did, in order: "output_dir", "decoded a.png",
  // "item a.png Hata", "progress 2 1 1", "finish <summary>".
  std::vector<std::string> log;

  std::string output_dir() override {
    read("output_dir");
    return out;
  }
  bool lossless() override {
    read("lossless");
    return lossless_mode;
  }
  double quality() override {
    read("quality");
    return quality_value;
  }
  bool keep_metadata() override {
    read("keep_metadata");
    return keep;
  }
  void set_item(const std::string& src, const std::string& state) override {
    if (state == kStateWorking) current_ = src;
    log.push_back("item " + fs::path(src).filename().string() + " " + state);
  }
  void progress(std::int64_t idx, std::int64_t ok, std::int64_t failed) override {
    log.push_back("progress " + std::to_string(idx) + " " + std::to_string(ok) + " " +
                  std::to_string(failed));
  }
  void finish(const std::string& msg) override { log.push_back("finish " + msg); }
  void decoded(const std::string& src) override {
    log.push_back("decoded " + fs::path(src).filename().string());
  }

 private:
  void read(const std::string& what) {
    log.push_back(what);
    if (at_read) at_read(what, current_);
  }
  std::string current_;  // the file being converted
};

class BatchEngine : public ::testing::Test {
 protected:
  // A small RGB PNG; different sizes give different pictures.
  std::string png(const std::string& name, int w = 6, int h = 4) {
    const fs::path p = dir_.path() / name;
    test::write_bytes(p, test::rgb_png(w, h));
    return p.string();
  }
  std::string queue(const std::string& path) {
    files_.append(path);
    return path;
  }
  std::string result_of(const std::string& src, const std::string& webp) const {
    return result_text(static_cast<std::int64_t>(fs::file_size(src)),
                       static_cast<std::int64_t>(fs::file_size(webp)));
  }
  static std::string webp_beside(const std::string& src) {
    return fs::path(src).replace_extension(".webp").string();
  }

  test::TempDir dir_;
  FileQueue files_;
  RecordingHost host_;
};

// ---- When each option is read ---------------------------------------------

struct ReadCase {
  const char* name;
  bool lossless;
  bool keep;
  bool with_folder;
  std::vector<std::string> reads;  // between "item … İşleniyor…" and the result
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class BatchEngineReads : public BatchEngine, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(BatchEngineReads, EachOptionAtItsPointInOrder) {
  const ReadCase& c = GetParam();
  const std::string a = queue(png("a.png"));
  host_.lossless_mode = c.lossless;
  host_.keep = c.keep;
  const fs::path folder = dir_.path() / "out";
  if (c.with_folder) host_.out = folder.string();

  convert_all(files_, host_);

  const std::string webp = c.with_folder ? (folder / "a.webp").string() : webp_beside(a);
  ASSERT_TRUE(fs::exists(webp));
  std::vector<std::string> expected = {"item a.png İşleniyor…"};
  expected.insert(expected.end(), c.reads.begin(), c.reads.end());
  expected.push_back("item a.png " + result_of(a, webp));
  expected.push_back("progress 1 1 0");
  expected.push_back("finish " +
                     summary_text(1, 0, static_cast<std::int64_t>(fs::file_size(a)),
                                  static_cast<std::int64_t>(fs::file_size(webp))));
  EXPECT_EQ(host_.log, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, BatchEngineReads,
    ::testing::Values(
        ReadCase{"Lossy", false, false, false,
                 {"output_dir", "decoded a.png", "lossless", "quality", "keep_metadata"}},
        ReadCase{"LosslessReadsNoQuality", true, false, false,
                 {"output_dir", "decoded a.png", "lossless", "keep_metadata"}},
        ReadCase{"KeepMetadata", false, true, false,
                 {"output_dir", "decoded a.png", "lossless", "quality", "keep_metadata"}},
        ReadCase{"ChosenFolderIsReadTwice", true, true, true,
                 {"output_dir", "output_dir", "decoded a.png", "lossless", "keep_metadata"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BatchEngine, ChangeAtAReadAppliesToThatFile) {
  // Lossless is switched on while a.png is being decoded: a.png is already
  // lossless (no quality read), and so is b.png.
  queue(png("a.png"));
  queue(png("b.png"));
  host_.at_read = [&](const std::string& read, const std::string&) {
    if (read == "output_dir") host_.lossless_mode = true;
  };
  convert_all(files_, host_);
  EXPECT_EQ(std::count(host_.log.begin(), host_.log.end(), "quality"), 0);
  EXPECT_EQ(host_.log.back().rfind("finish 2 dosya", 0), 0u) << host_.log.back();
}

TEST_F(BatchEngine, SecondReadingOfTheFolderWins) {
  // The folder reads "x" first and "" the second time: beside the source.
  const std::string a = queue(png("a.png"));
  host_.out = "x";
  host_.at_read = [&](const std::string& read, const std::string&) {
    if (read == "output_dir") host_.out = "";
  };
  convert_all(files_, host_);
  EXPECT_TRUE(fs::exists(webp_beside(a)));
  EXPECT_FALSE(fs::exists("x"));
}

// ---- Failures fail one file -------------------------------------------------

TEST_F(BatchEngine, FailingFilesFailAloneAndAreNotCounted) {
  const std::string a = queue(png("a.png", 6, 4));
  const std::string missing = queue((dir_.path() / "missing.png").string());
  const fs::path fake = dir_.path() / "fake.png";
  test::write_bytes(fake, test::bytes_of("not a picture"));
  queue(fake.string());
  const std::string z = queue(png("z.png", 8, 5));

  convert_all(files_, host_);

  const std::vector<std::string> items = {
      "item a.png İşleniyor…",       "item a.png " + result_of(a, webp_beside(a)),
      "item missing.png İşleniyor…", "item missing.png Hata",
      "item fake.png İşleniyor…",    "item fake.png Hata",
      "item z.png İşleniyor…",       "item z.png " + result_of(z, webp_beside(z))};
  std::vector<std::string> told;
  for (const std::string& line : host_.log) {
    if (line.rfind("item ", 0) == 0) told.push_back(line);
  }
  EXPECT_EQ(told, items);
  const auto size = [](const std::string& p) { return static_cast<std::int64_t>(fs::file_size(p)); };
  EXPECT_EQ(host_.log.back(), "finish " + summary_text(2, 2, size(a) + size(z),
                                                        size(webp_beside(a)) + size(webp_beside(z))));
  std::vector<std::string> progress;
  for (const std::string& line : host_.log) {
    if (line.rfind("progress ", 0) == 0) progress.push_back(line);
  }
  EXPECT_EQ(progress, (std::vector<std::string>{"progress 1 1 0", "progress 2 1 1", "progress 3 1 2",
                                                "progress 4 2 2"}));
  EXPECT_FALSE(fs::exists(dir_.path() / "fake.webp"));
}

struct BadRead {
  const char* name;
  const char* at;  // the read that goes wrong for b.png
  double quality;  // b.png's quality, when that read is "quality"
  bool throws;
};

void PrintTo(const BadRead& c, std::ostream* os) { *os << c.name; }

class BatchEngineBadRead : public BatchEngine, public ::testing::WithParamInterface<BadRead> {};

TEST_P(BatchEngineBadRead, FailsThatFileOnly) {
  const BadRead& c = GetParam();
  const std::string a = queue(png("a.png"));
  const std::string b = queue(png("b.png"));
  const std::string z = queue(png("z.png"));
  host_.at_read = [&](const std::string& read, const std::string& src) {
    host_.quality_value = 85;
    if (src != b || read != c.at) return;
    if (c.throws) throw std::runtime_error("no such variable");
    host_.quality_value = c.quality;
  };
  convert_all(files_, host_);
  EXPECT_TRUE(fs::exists(webp_beside(a)));
  EXPECT_FALSE(fs::exists(webp_beside(b)));
  EXPECT_TRUE(fs::exists(webp_beside(z)));
  EXPECT_NE(std::find(host_.log.begin(), host_.log.end(), "item b.png Hata"), host_.log.end());
  EXPECT_EQ(host_.log.back().rfind("finish 2 dosya başarıyla dönüştürüldü.  1 hata.", 0), 0u)
      << host_.log.back();
}

INSTANTIATE_TEST_SUITE_P(
    Reads, BatchEngineBadRead,
    ::testing::Values(BadRead{"FolderReadThrows", "output_dir", 0, true},
                      BadRead{"LosslessReadThrows", "lossless", 0, true},
                      BadRead{"KeepMetadataReadThrows", "keep_metadata", 0, true},
                      BadRead{"QualityBeyondInt", "quality", 1e10, false},
                      BadRead{"QualityNotANumber", "quality", std::numeric_limits<double>::quiet_NaN(), false},
                      BadRead{"QualityTheEncoderRefuses", "quality", 101, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The queue changing under the batch ------------------------------------

TEST_F(BatchEngine, FilesAddedDuringTheBatchAreConvertedByIt) {
  const std::string a = queue(png("a.png"));
  const std::string b = png("b.png");
  host_.at_read = [&](const std::string& read, const std::string& src) {
    if (read == "lossless" && src == a) files_.append(b);
  };
  convert_all(files_, host_);
  EXPECT_TRUE(fs::exists(webp_beside(b)));
  EXPECT_EQ(host_.log.at(host_.log.size() - 2), "progress 2 2 0");
}

TEST_F(BatchEngine, ClearingLetsTheCurrentFileFinishThenEnds) {
  const std::string a = queue(png("a.png"));
  const std::string b = queue(png("b.png"));
  host_.at_read = [&](const std::string& read, const std::string& src) {
    if (read == "lossless" && src == a) files_.clear();
  };
  convert_all(files_, host_);
  EXPECT_TRUE(fs::exists(webp_beside(a)));
  EXPECT_FALSE(fs::exists(webp_beside(b)));
  ASSERT_GE(host_.log.size(), 2u);
  EXPECT_EQ(host_.log.at(host_.log.size() - 2), "progress 1 1 0");
  EXPECT_EQ(host_.log.back().rfind("finish 1 dosya", 0), 0u) << host_.log.back();
}

TEST_F(BatchEngine, ClearedAndRefilledGoesOnByPosition) {
  // Cleared and refilled with three files while the first is converted: the
  // batch goes on at position 2, so the first new file is skipped.
  queue(png("a.png"));
  const std::string n1 = png("n1.png"), n2 = png("n2.png"), n3 = png("n3.png");
  bool done = false;
  host_.at_read = [&](const std::string& read, const std::string&) {
    if (read != "lossless" || done) return;
    done = true;
    files_.clear();
    for (const std::string& p : {n1, n2, n3}) files_.append(p);
  };
  convert_all(files_, host_);
  EXPECT_FALSE(fs::exists(webp_beside(n1)));
  EXPECT_TRUE(fs::exists(webp_beside(n2)));
  EXPECT_TRUE(fs::exists(webp_beside(n3)));
  EXPECT_EQ(host_.log.at(host_.log.size() - 2), "progress 3 3 0");
}

// ---- The host going away -----------------------------------------------------

TEST_F(BatchEngine, HostGoneEndsTheBatchWithoutASummary) {
  const std::string a = queue(png("a.png"));
  const std::string b = queue(png("b.png"));
  queue(png("c.png"));
  int folder_reads = 0;
  host_.at_read = [&](const std::string& read, const std::string&) {
    if (read == "output_dir" && ++folder_reads == 2) throw HostGone();
  };
  EXPECT_NO_THROW(convert_all(files_, host_));
  EXPECT_TRUE(fs::exists(webp_beside(a)));
  EXPECT_FALSE(fs::exists(webp_beside(b)));
  // b.png was announced, then nothing more: no "Hata", no progress, no summary.
  EXPECT_EQ(host_.log.back(), "output_dir");
  EXPECT_EQ(host_.log.at(host_.log.size() - 2), "item b.png İşleniyor…");
}

TEST_F(BatchEngine, EmptyQueueTellsOnlyTheSummary) {
  convert_all(files_, host_);
  EXPECT_EQ(host_.log, (std::vector<std::string>{"finish " + summary_text(0, 0, 0, 0)}));
}

}  // namespace
}  // namespace velomir
