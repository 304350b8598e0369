// batch_test.hpp -- what the batch tests share: a folder of the test's own,
// every value the status line takes, the rows' results, and files made byte
// by byte (PNG files among them).
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../support/temp_folder.hpp"
#include "core/picture.hpp"
#include "core/texts.hpp"
#include "gui_test.hpp"

namespace velomir::test {

inline Bytes read_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void write_bytes(const std::filesystem::path& p, const Bytes& b) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                           static_cast<std::streamsize>(b.size()));
}

// One PNG chunk: length, type, data and the CRC over type and data.
inline Bytes png_chunk(const char* type, const Bytes& data) {
  Bytes c;
  const auto be32 = [&](std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) c.push_back(static_cast<std::uint8_t>(v >> s));
  };
  be32(static_cast<std::uint32_t>(data.size()));
  c.insert(c.end(), type, type + 4);
  c.insert(c.end(), data.begin(), data.end());
  be32(static_cast<std::uint32_t>(crc32(0, c.data() + 4, static_cast<uInt>(c.size() - 4))));
  return c;
}

// An 8-bit RGB PNG of noise (filter type 0 on every row), its image data
// compressed at zlib `level`.  Noise compresses badly, so its WebP is about
// as large as its pixels and slow to encode losslessly.
inline Bytes noise_png(std::uint32_t w, std::uint32_t h, std::uint32_t seed, int level = 6) {
  Bytes raw;
  raw.reserve(std::size_t(h) * (1 + 3 * std::size_t(w)));
  std::uint32_t s = seed * 2654435761u + 1u;
  for (std::uint32_t y = 0; y < h; ++y) {
    raw.push_back(0);
    for (std::uint32_t i = 0; i < 3 * w; ++i) {
      s = s * 1664525u + 1013904223u;
      raw.push_back(static_cast<std::uint8_t>(s >> 24));
    }
  }
  uLongf zlen = compressBound(raw.size());
  Bytes z(zlen);
  EXPECT_EQ(compress2(z.data(), &zlen, raw.data(), raw.size(), level), Z_OK);
  z.resize(zlen);

  Bytes ihdr;
  for (std::uint32_t v : {w, h}) {
    for (int sh = 24; sh >= 0; sh -= 8) ihdr.push_back(static_cast<std::uint8_t>(v >> sh));
  }
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8-bit truecolour
  Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  for (const Bytes& c : {png_chunk("IHDR", ihdr), png_chunk("IDAT", z), png_chunk("IEND", {})}) {
    out.insert(out.end(), c.begin(), c.end());
  }
  return out;
}

// A batch test: its own App and folder (/tmp/velomir-<name>-XXXXXX, gone
// with the fixture), and every value the status line takes, in order.
class BatchTest : public GuiTest {
 protected:
  explicit BatchTest(const std::string& name) : folder_(name) {}

  void SetUp() override {
    GuiTest::SetUp();
    ASSERT_FALSE(root_.empty()) << "could not make the test's folder";
    const tcl::Obj log = app().tk().command([this](tcl::Args) -> tcl::Obj {
      statuses_.push_back(app().tk().get_var(kVarStatus).str());
      return {};
    });
    tk({"trace", "add", "variable", std::string(kVarStatus), "write", tcl::Obj::list({log})});
  }

  std::filesystem::path at(const std::string& rel) const { return root_ / rel; }

  // Runs the event loop until `batches` batches have ended.
  bool finished(int batches = 1) {
    return wait_until([&] {
      return std::count(statuses_.begin(), statuses_.end(), std::string(kStatusDone)) >= batches;
    });
  }

  std::string row_state(const std::filesystem::path& p) {
    return tk({app().tree, "item", p.string(), "-values"}).elements().at(1).str();
  }
  static std::int64_t size_of(const std::filesystem::path& p) {
    return static_cast<std::int64_t>(std::filesystem::file_size(p));
  }

  const TempFolder folder_;
  const std::filesystem::path root_ = folder_.path();
  std::vector<std::string> statuses_;
};

}  // namespace velomir::test
