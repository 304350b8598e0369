// pngsuite_test.cpp -- the PNG reader over PngSuite: every valid file gives
// the pixels an independent decoder (libpng, support/png_oracle.c) gives
// under the program's pixel rules, and every deliberately corrupt file
// (the names starting with "x") fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "core/picture.hpp"
#include "support/png_oracle.h"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace velomir {
namespace {

const fs::path kSuite = fs::path(VELOMIR_TESTDATA) / "pngsuite";

std::vector<std::string> suite_files(bool corrupt) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(kSuite, ec)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() == ".png" && (name[0] == 'x') == corrupt) {
      names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string test_name(const ::testing::TestParamInfo<std::string>& info) {
  return fs::path(info.param).stem().string();
}

TEST(PngSuite, IsPresent) {
  EXPECT_GE(suite_files(false).size(), 150u) << kSuite;
  EXPECT_GE(suite_files(true).size(), 14u) << kSuite;
}

class PngSuiteValid : public ::testing::TestWithParam<std::string> {};

TEST_P(PngSuiteValid, DecodesToTheOraclePixels) {
  const fs::path path = kSuite / GetParam();
  OraclePicture oracle;
  ASSERT_EQ(oracle_decode_png(path.c_str(), &oracle), 1) << oracle.error;
  const Picture pic = read_picture(path);

  // The pixel format the rules give for this colour type.
  int channels = 3;
  if (oracle.colour_type == 4 || oracle.colour_type == 6) channels = 4;
  if ((oracle.colour_type == 0 || oracle.colour_type == 3) && oracle.has_trns) channels = 4;
  EXPECT_EQ(pic.channels, channels);
  EXPECT_EQ(oracle.channels, channels);

  EXPECT_EQ(pic.width, oracle.width);
  EXPECT_EQ(pic.height, oracle.height);
  const Bytes expected(oracle.pixels,
                       oracle.pixels + std::size_t(oracle.width) * oracle.height * oracle.channels);
  oracle_free(&oracle);
  ASSERT_EQ(pic.pixels.size(), expected.size());
  const auto diff = std::mismatch(pic.pixels.begin(), pic.pixels.end(), expected.begin());
  EXPECT_TRUE(diff.first == pic.pixels.end())
      << "first difference at byte " << (diff.first - pic.pixels.begin()) << ": "
      << int(*diff.first) << " instead of " << int(*diff.second);
}

INSTANTIATE_TEST_SUITE_P(Files, PngSuiteValid, ::testing::ValuesIn(suite_files(false)), test_name);

class PngSuiteCorrupt : public ::testing::TestWithParam<std::string> {};

TEST_P(PngSuiteCorrupt, Fails) { EXPECT_THROW(read_picture(kSuite / GetParam()), ReadError); }

INSTANTIATE_TEST_SUITE_P(Files, PngSuiteCorrupt, ::testing::ValuesIn(suite_files(true)), test_name);

// exif2c08.png holds an eXIf chunk: the block is "Exif\0\0" and the chunk's
// data, found here by looking for the chunk in the file's bytes.
TEST(PngSuiteMetadata, CarriesTheExifChunk) {
  const Bytes file = test::read_bytes(kSuite / "exif2c08.png");
  const std::string tag = "eXIf";
  const auto at = std::search(file.begin(), file.end(), tag.begin(), tag.end());
  ASSERT_NE(at, file.end());
  const std::size_t pos = static_cast<std::size_t>(at - file.begin());
  const std::size_t length = (std::size_t{file[pos - 4]} << 24) |
                             (std::size_t{file[pos - 3]} << 16) |
                             (std::size_t{file[pos - 2]} << 8) | file[pos - 1];
  Bytes expected = {'E', 'x', 'i', 'f', 0, 0};
  expected.insert(expected.end(), at + 4, at + 4 + static_cast<std::ptrdiff_t>(length));

  const Picture pic = read_picture(kSuite / "exif2c08.png");
  ASSERT_TRUE(pic.exif.has_value());
  EXPECT_EQ(*pic.exif, expected);
  EXPECT_FALSE(pic.icc_profile.has_value());
}

}  // namespace
}  // namespace velomir
