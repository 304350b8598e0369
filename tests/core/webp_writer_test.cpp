// webp_writer_test.cpp -- the WebP writer: output read back with libwebp's
// decoder, bytes equal to cwebp's for the same pixels and settings, and the
// ICCP/EXIF chunks as webpmux reports them.
#include "core/webp_writer.hpp"

#include <gtest/gtest.h>
#include <webp/decode.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "support/png_builder.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace velomir {
namespace {

// A picture with edges, gradients and, with alpha, fully transparent
// pixels whose colour is not black (exact mode must keep it).
Picture test_picture(int width, int height, int channels) {
  Picture pic;
  pic.width = width;
  pic.height = height;
  pic.channels = channels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The squares are 8 pixels wide, so red jumps at their borders: at y = 0, x = 9 gives 1 + 0,
      // odd, and red is 27, while at y = 9 the sum is 2 and red is 200.
      const bool edge = (x / 8 + y / 8) % 2 == 0;
      pic.pixels.push_back(static_cast<std::uint8_t>(edge ? 200 : x * 3));
      // The cast wraps modulo 256: from row 52 on, y * 5 is at least 260 and green starts again
      // near 4, one more hard edge for the encoder.
      pic.pixels.push_back(static_cast<std::uint8_t>(y * 5 + (x * y) % 7));
      pic.pixels.push_back(static_cast<std::uint8_t>(255 - x * 2));
      if (channels == 4) {
        // Integer division sets the bands: at width 37, columns 0 to 8 are transparent, 9 to 17
        // half transparent and the rest opaque.
        const int a = x < width / 4 ? 0 : (x < width / 2 ? 128 : 255);
        pic.pixels.push_back(static_cast<std::uint8_t>(a));
      }
    }
  }
  return pic;
}

// A smooth picture, which lossy coding keeps close, with the same alpha.
Picture smooth_picture(int width, int height, int channels) {
  Picture pic = test_picture(width, height, channels);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Only the three colour bytes are overwritten, so a fourth byte keeps the alpha that
      // test_picture wrote. At 64 by 48 the largest values are 189, 188 and 220, so no gradient
      // wraps and no hard edge appears.
      std::uint8_t* p = &pic.pixels[(std::size_t(y) * width + x) * channels];
      p[0] = static_cast<std::uint8_t>(x * 3);
      p[1] = static_cast<std::uint8_t>(y * 4);
      p[2] = static_cast<std::uint8_t>((x + y) * 2);
    }
  }
  return pic;
}

// encode_webp empties the picture it is given; handing it this temporary leaves the source intact
// for the comparison afterwards.
Picture copy_of(const Picture& pic) { return pic; }

// The quality goes in unchecked, so that the refusal test can pass 101 and -1 through here to the
// writer.
EncodeSettings lossy(int quality) {
  EncodeSettings s;
  s.lossless = false;
  s.quality = quality;
  return s;
}

EncodeSettings lossless() {
  EncodeSettings s;
  s.lossless = true;
  return s;
}

// The decoded pixels, in the layout of `channels`.
Bytes decode_webp(const Bytes& webp, int channels, int* width, int* height) {
  std::uint8_t* out = channels == 4 ? WebPDecodeRGBA(webp.data(), webp.size(), width, height)
                                    : WebPDecodeRGB(webp.data(), webp.size(), width, height);
  // A failed decode becomes an empty vector, which cannot equal a source picture's pixels, so
  // callers see it as a failed comparison.
  if (out == nullptr) return {};
  Bytes pixels(out, out + std::size_t(*width) * *height * channels);
  // The buffer belongs to libwebp's allocator and has to go back through WebPFree, after the
  // pixels have been copied out.
  WebPFree(out);
  return pixels;
}

// The FourCCs of the RIFF container's chunks, in order.
std::vector<std::string> riff_chunks(const Bytes& webp) {
  std::vector<std::string> names;
  // The container opens with 12 bytes: "RIFF", a size and "WEBP". Anything shorter or of another
  // form gives an empty list.
  if (webp.size() < 12 || std::string(webp.begin() + 8, webp.begin() + 12) != "WEBP") return names;
  for (std::size_t pos = 12; pos + 8 <= webp.size();) {
    names.emplace_back(webp.begin() + pos, webp.begin() + pos + 4);
    // Chunk sizes are little-endian. The top byte is widened before its shift, because a byte
    // promoted to int could be shifted into the sign bit.
    const std::size_t size = webp[pos + 4] | (webp[pos + 5] << 8) | (webp[pos + 6] << 16) |
                             (std::size_t{webp[pos + 7]} << 24);
    // The size field counts neither the 8-byte chunk header nor the pad byte after an odd payload:
    // a 13-byte payload moves pos by 8 + 13 + 1 = 22. Without the pad, each later name would be
    // read one byte off.
    pos += 8 + size + (size & 1);
  }
  return names;
}

TEST(EncodeWebp, LosslessKeepsEveryPixelAndTheColourUnderTransparency) {
  for (int channels : {3, 4}) {
    const Picture source = test_picture(37, 29, channels);
    const Bytes webp = encode_webp(copy_of(source), lossless());
    int w = 0, h = 0;
    EXPECT_EQ(decode_webp(webp, channels, &w, &h), source.pixels) << channels;
    EXPECT_EQ(w, 37);
    EXPECT_EQ(h, 29);
    WebPBitstreamFeatures features;
    // Fatal on failure, since the checks below read fields that are filled in only when the header
    // parses.
    ASSERT_EQ(WebPGetFeatures(webp.data(), webp.size(), &features), VP8_STATUS_OK);
    EXPECT_EQ(features.format, 2);  // lossless
    EXPECT_EQ(features.has_alpha != 0, channels == 4);
  }
}

TEST(EncodeWebp, LossyStaysCloseAndKeepsAlphaExactly) {
  for (int channels : {3, 4}) {
    const Picture source = smooth_picture(64, 48, channels);
    const Bytes webp = encode_webp(copy_of(source), lossy(90));
    WebPBitstreamFeatures features;
    ASSERT_EQ(WebPGetFeatures(webp.data(), webp.size(), &features), VP8_STATUS_OK);
    EXPECT_EQ(features.format, 1);  // lossy
    int w = 0, h = 0;
    const Bytes back = decode_webp(webp, channels, &w, &h);
    // Fatal on failure, because the loop indexes both buffers with the same i and a failed decode
    // returns an empty one.
    ASSERT_EQ(back.size(), source.pixels.size());
    double squared = 0;
    int counted = 0;
    for (std::size_t i = 0; i < back.size(); i += channels) {
      if (channels == 4) {
        EXPECT_EQ(back[i + 3], source.pixels[i + 3]) << "alpha at " << i / 4;
        // The encoder may change colour that cannot be seen, so columns 0 to 15 stay out of the
        // error sum. That leaves 48 by 48 pixels, or 6912 samples, so counted is never zero.
        if (source.pixels[i + 3] == 0) continue;  // colour there is free
      }
      for (int c = 0; c < 3; ++c) {
        const double d = double(back[i + c]) - source.pixels[i + c];
        squared += d * d;
        ++counted;
      }
    }
    // The limit of 38 dB allows a mean squared error of about 10.3, or roughly 3.2 levels a
    // sample. A perfect match divides by zero in floating point, which gives infinity and passes.
    const double psnr = 10 * std::log10(255.0 * 255.0 / (squared / counted));
    EXPECT_GT(psnr, 38.0) << channels;
  }
}

TEST(EncodeWebp, FreesThePixelsOnceImported) {
  Picture pic = test_picture(16, 16, 4);
  encode_webp(std::move(pic), lossy(80));
  EXPECT_TRUE(pic.pixels.empty());  // NOLINT: the writer empties the moved-from picture
  // An empty vector alone would not prove the point, as clear() keeps its storage; zero capacity
  // shows that the memory was given back.
  EXPECT_EQ(pic.pixels.capacity(), 0u);
}

TEST(EncodeWebp, RefusesBadSettingsAndPictures) {
  EXPECT_THROW(encode_webp(test_picture(8, 8, 3), lossy(101)), EncodeError);
  EXPECT_THROW(encode_webp(test_picture(8, 8, 3), lossy(-1)), EncodeError);
  Picture wide;
  wide.width = 16384;  // one more than WebP can hold
  wide.height = 1;
  wide.channels = 3;
  // The buffer has the full size for this width, so the width is the only thing left to refuse.
  wide.pixels.assign(16384 * 3, 0);
  EXPECT_THROW(encode_webp(std::move(wide), lossy(80)), EncodeError);
  Picture short_buffer = test_picture(8, 8, 3);
  // 8 * 8 * 3 calls for 192 bytes, and 191 remain.
  short_buffer.pixels.pop_back();
  EXPECT_THROW(encode_webp(std::move(short_buffer), lossy(80)), EncodeError);
  Picture two_channels = test_picture(8, 8, 4);
  two_channels.channels = 2;
  EXPECT_THROW(encode_webp(std::move(two_channels), lossy(80)), EncodeError);
}

// --- Against the command-line tools ------------------------------------------

bool have_tool(const char* path) { return path[0] != '\0' && fs::exists(path); }

// The result is the raw status from std::system, so callers only compare it with 0. Output is
// discarded, and paths must arrive already quoted for the shell.
int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// The pixels as PAM (RGBA) or PPM (RGB), the files cwebp reads unchanged.
void write_netpbm(const fs::path& path, const Picture& pic) {
  std::string header;
  if (pic.channels == 4) {
    header = "P7\nWIDTH " + std::to_string(pic.width) + "\nHEIGHT " + std::to_string(pic.height) +
             "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  } else {
    header = "P6\n" + std::to_string(pic.width) + " " + std::to_string(pic.height) + "\n255\n";
  }
  // Both headers end in a single newline, and the raster must follow it directly; one byte more
  // would shift every sample.
  Bytes file = test::bytes_of(header);
  file.insert(file.end(), pic.pixels.begin(), pic.pixels.end());
  test::write_bytes(path, file);
}

// The name becomes the test's suffix, so it must be unique in the table and hold only letters,
// digits and underscores. In lossless rows the quality is not used, as lossless() takes none.
struct CwebpCase {
  const char* name;
  bool lossless;
  int quality;
  int channels;
};

const CwebpCase kCwebpCases[] = {
    {"LossyRgbQuality60", false, 60, 3},  {"LossyRgbQuality100", false, 100, 3},
    {"LossyRgbaQuality80", false, 80, 4}, {"LossyRgbaQuality95", false, 95, 4},
    {"LosslessRgb", true, 0, 3},          {"LosslessRgba", true, 0, 4},
};

class AgainstCwebp : public ::testing::TestWithParam<CwebpCase> {};

TEST_P(AgainstCwebp, GivesTheSameBytes) {
  if (!have_tool(VELOMIR_CWEBP)) GTEST_SKIP() << "cwebp is not installed";
  const CwebpCase& c = GetParam();
  test::TempDir dir;
  const Picture source = test_picture(75, 53, c.channels);
  const fs::path input = dir.path() / (c.channels == 4 ? "in.pam" : "in.ppm");
  const fs::path output = dir.path() / "out.webp";
  write_netpbm(input, source);
  // These flags have to match what the writer sets inside, or the bytes differ. -exact keeps
  // colour under transparent pixels, and -alpha_q 100 keeps alpha without loss. With -lossless, -q
  // sets the compression effort, not the picture quality.
  const std::string options = c.lossless
                                  ? "-lossless -exact -q 80 -m 6 -mt"
                                  : "-q " + std::to_string(c.quality) + " -m 6 -mt -alpha_q 100";
  ASSERT_EQ(run(std::string(VELOMIR_CWEBP) + " " + options + " '" + input.string() + "' -o '" +
                output.string() + "'"),
            0);
  const EncodeSettings settings = c.lossless ? lossless() : lossy(c.quality);
  // Equal bytes ask for more than equal pixels: another libwebp release may code the same picture
  // differently, so a mismatch can also come from the installed cwebp.
  EXPECT_EQ(encode_webp(copy_of(source), settings), test::read_bytes(output));
}

INSTANTIATE_TEST_SUITE_P(Settings, AgainstCwebp, ::testing::ValuesIn(kCwebpCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The flags say which blocks are handed to the writer, and the same flags then serve as the
// expected result of each chunk check.
struct MetaCase {
  const char* name;
  bool icc, exif, lossless;
};

const MetaCase kMetaCases[] = {
    {"Neither", false, false, false},   {"ProfileOnly", true, false, false},
    {"ExifOnly", false, true, false},   {"Both", true, true, false},
    {"BothLossless", true, true, true},
};

class WebpMetadata : public ::testing::TestWithParam<MetaCase> {};

TEST_P(WebpMetadata, ChunksArePresentExactlyWhenNotEmpty) {
  if (!have_tool(VELOMIR_WEBPMUX)) GTEST_SKIP() << "webpmux is not installed";
  const MetaCase& c = GetParam();
  Bytes icc(3000), exif = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0, 1, 2, 3};  // odd size: padded
  // As 13 is odd, the values run through all 256 byte values before repeating, so a lost, moved or
  // altered byte shows up in the comparison.
  for (std::size_t i = 0; i < icc.size(); ++i) icc[i] = static_cast<std::uint8_t>(i * 13);
  EncodeSettings settings = c.lossless ? lossless() : lossy(80);
  // A block that is not set here stays empty in the settings, and the writer must then leave its
  // chunk out altogether.
  if (c.icc) settings.icc = icc;
  if (c.exif) settings.exif = exif;
  const Picture source = test_picture(20, 20, 3);
  const Bytes webp = encode_webp(copy_of(source), settings);

  test::TempDir dir;
  const std::string file = dir / "out.webp";
  test::write_bytes(file, webp);
  const std::string mux = VELOMIR_WEBPMUX;
  EXPECT_EQ(run(mux + " -info '" + file + "'"), 0);
  // webpmux exits with a non-zero status when the chunk asked for is absent, so the status doubles
  // as the presence test.
  const int got_icc = run(mux + " -get icc '" + file + "' -o '" + (dir / "icc") + "'");
  const int got_exif = run(mux + " -get exif '" + file + "' -o '" + (dir / "exif") + "'");
  const int got_xmp = run(mux + " -get xmp '" + file + "' -o '" + (dir / "xmp") + "'");
  EXPECT_EQ(got_icc == 0, c.icc);
  EXPECT_EQ(got_exif == 0, c.exif);
  EXPECT_NE(got_xmp, 0);
  // Without the chunk there is no extracted file to read, hence the condition.
  if (c.icc) {
    EXPECT_EQ(test::read_bytes(dir / "icc"), icc);
  }
  if (c.exif) {
    EXPECT_EQ(test::read_bytes(dir / "exif"), exif);
  }

  const std::vector<std::string> chunks = riff_chunks(webp);
  // Counting in the raw container also catches a chunk written twice, which extraction alone would
  // not show.
  EXPECT_EQ(std::count(chunks.begin(), chunks.end(), "ICCP"), c.icc ? 1 : 0);
  EXPECT_EQ(std::count(chunks.begin(), chunks.end(), "EXIF"), c.exif ? 1 : 0);
  EXPECT_EQ(std::count(chunks.begin(), chunks.end(), "XMP "), 0);
  // The picture itself is untouched by the container.
  int w = 0, h = 0;
  const Bytes back = decode_webp(webp, 3, &w, &h);
  EXPECT_EQ(w, 20);
  // Lossy coding changes samples, so only the lossless case can be compared exactly.
  if (c.lossless) {
    EXPECT_EQ(back, source.pixels);
  }
}

INSTANTIATE_TEST_SUITE_P(Chunks, WebpMetadata, ::testing::ValuesIn(kMetaCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The blocks handed to the encoder ------------------------------------------

TEST(MetadataForEncoder, RemovesOneExifHeader) {
  const Bytes header = {'E', 'x', 'i', 'f', 0, 0};
  const Bytes tiff = {'I', 'I', 42, 0};
  // The first block is taken by value, so header and tiff stay unchanged and the calls can be
  // nested.
  auto joined = [](Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // An absent block and an empty one both give an empty result. The last two rows are near misses,
  // a header one byte short and one in lower case, and must come through whole.
  struct Row {
    std::optional<Bytes> in;
    Bytes out;
  } const rows[] = {
      {std::nullopt, {}},
      {Bytes{}, {}},
      {header, {}},
      {joined(header, tiff), tiff},
      {joined(joined(header, header), tiff), joined(header, tiff)},  // only one goes
      {tiff, tiff},
      {Bytes{'E', 'x', 'i', 'f', 0}, Bytes{'E', 'x', 'i', 'f', 0}},
      {Bytes{'e', 'x', 'i', 'f', 0, 0, 1}, Bytes{'e', 'x', 'i', 'f', 0, 0, 1}},
  };
  for (const Row& row : rows) EXPECT_EQ(exif_for_encoder(row.in), row.out);
  EXPECT_EQ(icc_for_encoder(std::nullopt), Bytes{});
  EXPECT_EQ(icc_for_encoder(Bytes{}), Bytes{});
  // An ICC block has no header to strip; any bytes will do here, and they must come back
  // unchanged.
  EXPECT_EQ(icc_for_encoder(tiff), tiff);
}

}  // namespace
}  // namespace velomir
