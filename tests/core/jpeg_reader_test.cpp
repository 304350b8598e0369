// jpeg_reader_test.cpp -- the JPEG reader on pictures made here with
// libjpeg: pixels, greyscale, the ICC profile and EXIF block among many
// segments, a JPEG under a ".png" name, how far a file is read, and damaged,
// truncated or unsupported files.
#include <algorithm>
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <jpeglib.h>

#include "core/errors.hpp"
#include "core/picture.hpp"
#include "core/source.hpp"
#include "support/png_builder.hpp"
#include "support/temp_dir.hpp"
#ifndef _WIN32
#include "support/read_probe.hpp"
#endif

namespace velomir {
namespace {

namespace fs = std::filesystem;

struct Segment {
  int marker;  // JPEG_APP0 + n
  Bytes data;
};

struct JpegOptions {
  int components = 3;  // 1 grey, 3 RGB, 4 CMYK
  Bytes icc;
  Bytes app1;  // written as one APP1 segment when not empty
  std::vector<Segment> segments;  // written as they are, after app1
};

JpegOptions with_components(int components) {
  JpegOptions o;
  o.components = components;
  return o;
}

JpegOptions with_segments(Bytes icc, Bytes app1) {
  JpegOptions o;
  o.icc = std::move(icc);
  o.app1 = std::move(app1);
  return o;
}

// A smooth test picture (so lossy coding keeps it close).
Bytes smooth_pixels(int width, int height, int components) {
  Bytes out;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < components; ++c) {
        out.push_back(static_cast<std::uint8_t>(std::min(255, x * 3 + y * 2 + c * 20)));
      }
    }
  }
  return out;
}

Bytes make_jpeg(int width, int height, const JpegOptions& options) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = options.components;
  cinfo.in_color_space = options.components == 1   ? JCS_GRAYSCALE
                         : options.components == 3 ? JCS_RGB
                                                   : JCS_CMYK;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 95, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  if (!options.app1.empty()) {
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, options.app1.data(),
                      static_cast<unsigned>(options.app1.size()));
  }
  for (const Segment& s : options.segments) {
    jpeg_write_marker(&cinfo, s.marker, s.data.data(), static_cast<unsigned>(s.data.size()));
  }
  if (!options.icc.empty()) {
    jpeg_write_icc_profile(&cinfo, options.icc.data(), static_cast<unsigned>(options.icc.size()));
  }
  const Bytes pixels = smooth_pixels(width, height, options.components);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row =
        const_cast<JSAMPROW>(pixels.data() + cinfo.next_scanline * width * options.components);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

Picture decode(Bytes file) { return decode_picture(std::move(file)); }

int max_difference(const Bytes& a, const Bytes& b) {
  int worst = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  }
  return worst;
}

TEST(JpegReader, DecodesRgbPixels) {
  const Picture pic = decode(make_jpeg(40, 24, {}));
  EXPECT_EQ(pic.width, 40);
  EXPECT_EQ(pic.height, 24);
  EXPECT_EQ(pic.channels, 3);
  ASSERT_EQ(pic.pixels.size(), 40u * 24 * 3);
  EXPECT_LE(max_difference(pic.pixels, smooth_pixels(40, 24, 3)), 8);
  EXPECT_FALSE(pic.icc_profile.has_value());
  EXPECT_FALSE(pic.exif.has_value());
}

TEST(JpegReader, WidensGreyToRgb) {
  const Picture pic = decode(make_jpeg(16, 16, with_components(1)));
  ASSERT_EQ(pic.channels, 3);
  const Bytes grey = smooth_pixels(16, 16, 1);
  for (std::size_t i = 0; i < grey.size(); ++i) {
    EXPECT_EQ(pic.pixels[i * 3], pic.pixels[i * 3 + 1]);
    EXPECT_EQ(pic.pixels[i * 3], pic.pixels[i * 3 + 2]);
    EXPECT_LE(std::abs(int(pic.pixels[i * 3]) - int(grey[i])), 6) << i;
  }
}

TEST(JpegReader, CarriesTheProfileAndTheExifSegment) {
  Bytes icc(70000);  // more than one APP2 segment holds
  for (std::size_t i = 0; i < icc.size(); ++i) icc[i] = static_cast<std::uint8_t>(i % 253);
  Bytes exif = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0};
  const Picture pic = decode(make_jpeg(8, 8, with_segments(icc, exif)));
  EXPECT_EQ(pic.icc_profile, icc);
  EXPECT_EQ(pic.exif, exif);
}

TEST(JpegReader, IgnoresAppSegmentsThatAreNotExif) {
  const Picture pic =
      decode(make_jpeg(8, 8, with_segments({}, test::bytes_of("http://ns.adobe.com/xap/1.0/"))));
  EXPECT_FALSE(pic.exif.has_value());
}

TEST(JpegReader, ReadsAJpegSavedUnderAPngName) {
  test::TempDir dir;
  test::write_bytes(dir.path() / "photo.png", make_jpeg(12, 10, {}));
  const Picture pic = read_picture(dir.path() / "photo.png");
  EXPECT_EQ(pic.width, 12);
  EXPECT_EQ(pic.height, 10);
}

JpegOptions with_raw_segments(std::vector<Segment> segments) {
  JpegOptions o;
  o.segments = std::move(segments);
  return o;
}

const Bytes kExifStart = {'E', 'x', 'i', 'f', 0, 0};

Bytes concat_bytes(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// An APP2 segment with part `seq` of `count` of an ICC profile.
Segment icc_segment(int seq, int count, std::uint8_t payload) {
  Bytes data = test::bytes_of(std::string("ICC_PROFILE\0", 12));
  data.insert(data.end(), {static_cast<std::uint8_t>(seq), static_cast<std::uint8_t>(count), payload});
  return {JPEG_APP0 + 2, data};
}

struct SegmentCase {
  const char* name;
  std::vector<Segment> segments;
  std::optional<Bytes> icc, exif;
};

std::vector<SegmentCase> segment_cases() {
  std::vector<Segment> most, too_many;
  Bytes profile;
  for (int seq = 1; seq <= 255; ++seq) {
    most.push_back(icc_segment(seq, 255, static_cast<std::uint8_t>(seq)));
    profile.push_back(static_cast<std::uint8_t>(seq));
  }
  too_many = most;
  too_many.push_back(icc_segment(1, 255, 0));  // a 256th: one part twice
  const Bytes exif_a = concat_bytes(kExifStart, {'M', 'M', 0, 42}), exif_b = concat_bytes(kExifStart, {'I', 'I'});
  const Segment xmp = {JPEG_APP0 + 1, test::bytes_of("http://ns.adobe.com/xap/1.0/")};
  return {
      {"ProfileInTheMostSegments", most, profile, std::nullopt},
      {"OneProfileSegmentTooMany", too_many, std::nullopt, std::nullopt},
      {"ExifAfterOtherAppSegments", {xmp, xmp, xmp, {JPEG_APP0 + 1, exif_a}}, std::nullopt, exif_a},
      {"FirstOfTwoExifSegments", {{JPEG_APP0 + 1, exif_a}, {JPEG_APP0 + 1, exif_b}}, std::nullopt, exif_a},
  };
}

class JpegSegments : public ::testing::TestWithParam<SegmentCase> {};

// Only the segments the reader uses are kept, with the values all of them
// give: a profile has at most 255 parts, and the first EXIF segment counts.
TEST_P(JpegSegments, GiveTheProfileAndTheExifBlock) {
  const SegmentCase& c = GetParam();
  const Picture pic = decode(make_jpeg(8, 8, with_raw_segments(c.segments)));
  EXPECT_EQ(pic.icc_profile, c.icc);
  EXPECT_EQ(pic.exif, c.exif);
}

INSTANTIATE_TEST_SUITE_P(Files, JpegSegments, ::testing::ValuesIn(segment_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
// A JPEG is read up to its end marker, a piece past it at most, and segments
// it has no use for cost it no memory.
TEST(JpegReader, ReadsToTheEndMarkerAndKeepsNoUnusedSegment) {
  test::TempDir dir;
  const Bytes plain = make_jpeg(64, 48, {});
  test::write_bytes(dir.path() / "before_hole.jpg", plain);
  fs::resize_file(dir.path() / "before_hole.jpg", plain.size() + (4ull << 30));
  const test::ReadProbe hole = test::probe_read_picture(dir.path() / "before_hole.jpg");
  ASSERT_TRUE(hole.ran);
  EXPECT_TRUE(hole.decoded);
  EXPECT_GE(hole.bytes_read, plain.size());
  EXPECT_LE(hole.bytes_read, plain.size() + kSourcePiece);

  {
    // 64 MB of APP1 segments that are not EXIF.
    const std::vector<Segment> flood(1000, Segment{JPEG_APP0 + 1, Bytes(65533, 'x')});
    test::write_bytes(dir.path() / "flood.jpg", make_jpeg(64, 48, with_raw_segments(flood)));
  }
  const test::ReadProbe alone = test::probe_read_picture(dir.path() / "before_hole.jpg");
  const test::ReadProbe flood = test::probe_read_picture(dir.path() / "flood.jpg");
  ASSERT_TRUE(flood.ran);
  EXPECT_TRUE(flood.decoded);
  EXPECT_LT(flood.peak_kib, alone.peak_kib + 16 * 1024);
}
#endif

// The size fields of the first SOF segment, patched.
Bytes with_size(Bytes file, std::uint16_t width, std::uint16_t height) {
  for (std::size_t i = 2; i + 9 < file.size(); ++i) {
    if (file[i] == 0xFF && (file[i + 1] == 0xC0 || file[i + 1] == 0xC2)) {
      file[i + 5] = height >> 8;
      file[i + 6] = height & 0xFF;
      file[i + 7] = width >> 8;
      file[i + 8] = width & 0xFF;
      return file;
    }
  }
  ADD_FAILURE() << "no SOF segment";
  return file;
}

TEST(JpegReader, RefusesTooManyPixelsFromTheHeader) {
  try {
    decode(with_size(make_jpeg(8, 8, {}), 13380, 13380));
    ADD_FAILURE() << "accepted";
  } catch (const ReadError& e) {
    EXPECT_NE(std::string(e.what()).find("pixels"), std::string::npos) << e.what();
  }
}

struct BadJpeg {
  const char* name;
  Bytes file;
};

std::vector<BadJpeg> bad_jpegs() {
  const Bytes good = make_jpeg(64, 48, {});
  Bytes half = good, no_end = good, early_end = good;
  half.resize(good.size() / 2);
  no_end.resize(good.size() - 2);  // the EOI marker is gone
  // An end marker in the middle of the entropy-coded data of the scan.
  std::size_t scan = 2;
  while (scan + 4 < good.size() && !(good[scan] == 0xFF && good[scan + 1] == 0xDA)) ++scan;
  scan += 2 + (good[scan + 2] << 8) + good[scan + 3];
  const std::size_t middle = (scan + good.size() - 2) / 2;
  early_end[middle] = 0xFF;
  early_end[middle + 1] = 0xD9;
  return {
      {"CutInHalf", half},
      {"MissingEnd", no_end},
      {"EndMarkerInsideTheScan", early_end},
      {"OnlyTheStartMarker", {0xFF, 0xD8, 0xFF}},
      {"Cmyk", make_jpeg(8, 8, with_components(4))},
  };
}

class JpegFailure : public ::testing::TestWithParam<BadJpeg> {};

TEST_P(JpegFailure, FailsTheFile) { EXPECT_THROW(decode(GetParam().file), ReadError); }

INSTANTIATE_TEST_SUITE_P(Files, JpegFailure, ::testing::ValuesIn(bad_jpegs()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velomir
