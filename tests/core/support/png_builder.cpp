// png_builder.cpp -- a small PNG writer for test fixtures.
#include "support/png_builder.hpp"

#include <zlib.h>

#include <stdexcept>

namespace velomir::test {

namespace {

// Builds PNG bytes in memory. The typed helpers lay out a chunk's data and pass it to chunk(),
// which adds the length and the CRC; png_file() puts the signature in front, and rgb_png() runs
// the whole path from samples to a finished file. Nothing here checks field values or chunk order,
// so a test can also build a file that breaks the format. Numbers go out high byte first: 258
// becomes 0, 0, 1, 2.
void put_be32(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

void append(Bytes& to, const Bytes& from) { to.insert(to.end(), from.begin(), from.end()); }

void append(Bytes& to, std::string_view from) { to.insert(to.end(), from.begin(), from.end()); }

}  // namespace

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes chunk(std::string_view type, const Bytes& data) {
  Bytes out;
  // The length counts the data alone, without type or CRC, so an empty IEND chunk starts with four
  // zero bytes.
  put_be32(out, static_cast<std::uint32_t>(data.size()));
  append(out, type);
  append(out, data);
  uLong crc = crc32(0L, Z_NULL, 0);
  // The CRC covers type and data but not the length, hence the skip of 4. The count relies on a
  // type of exactly four characters.
  crc = crc32(crc, out.data() + 4, static_cast<uInt>(4 + data.size()));
  put_be32(out, static_cast<std::uint32_t>(crc));
  return out;
}

Bytes zlib_compress(const Bytes& raw, int level) {
  // A worst-case size; compress2 lowers it to what it wrote, and the resize below cuts the unused
  // tail.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), level) != Z_OK) {
    throw std::runtime_error("compress2 failed");
  }
  out.resize(size);
  return out;
}

Bytes ihdr(std::uint32_t width, std::uint32_t height, std::uint8_t bit_depth,
           std::uint8_t colour_type, std::uint8_t interlace) {
  Bytes data;
  put_be32(data, width);
  put_be32(data, height);
  data.insert(data.end(), {bit_depth, colour_type, 0, 0, interlace});
  return chunk("IHDR", data);
}

Bytes text_chunk(std::string_view keyword, const Bytes& text) {
  Bytes data = bytes_of(keyword);
  data.push_back(0);
  append(data, text);
  return chunk("tEXt", data);
}

Bytes ztxt_chunk(std::string_view keyword, const Bytes& text) {
  Bytes data = bytes_of(keyword);
  data.insert(data.end(), {0, 0});
  append(data, zlib_compress(text));
  return chunk("zTXt", data);
}

Bytes itxt_chunk(std::string_view keyword, const Bytes& text, bool compressed) {
  Bytes data = bytes_of(keyword);
  data.insert(data.end(), {0, static_cast<std::uint8_t>(compressed ? 1 : 0), 0});
  append(data, "en");
  data.push_back(0);
  append(data, "Title");
  data.push_back(0);
  append(data, compressed ? zlib_compress(text) : text);
  return chunk("iTXt", data);
}

// Takes the stream already compressed, unlike ztxt_chunk, so a test chooses the method byte and
// the stream independently.
Bytes iccp_chunk(std::string_view name, std::uint8_t method, const Bytes& compressed) {
  Bytes data = bytes_of(name);
  data.insert(data.end(), {0, method});
  append(data, compressed);
  return chunk("iCCP", data);
}

Bytes exif_chunk(const Bytes& data) { return chunk("eXIf", data); }

Bytes png_file(const std::vector<Bytes>& chunks) {
  Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  for (const Bytes& c : chunks) append(out, c);
  return out;
}

Bytes sample_pixels(int width, int height, int channels) {
  Bytes out;
  out.reserve(std::size_t(width) * height * channels);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        // The cast keeps the sum modulo 256: x = 1, y = 2, c = 1 gives 37 + 182 + 53 + 2 = 274,
        // stored as 18.
        out.push_back(static_cast<std::uint8_t>(x * 37 + y * 91 + c * 53 + (x * y) % 17));
      }
    }
  }
  return out;
}

Bytes idat_for(const Bytes& pixels, std::size_t row_bytes, int height) {
  Bytes raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // filter: none
    // Needs row_bytes * height bytes in pixels. Three rows of 6 bytes give 21 raw bytes, one
    // filter byte per row.
    raw.insert(raw.end(), pixels.begin() + y * row_bytes, pixels.begin() + (y + 1) * row_bytes);
  }
  return chunk("IDAT", zlib_compress(raw));
}

Bytes rgb_png(int width, int height, const std::vector<Bytes>& before,
              const std::vector<Bytes>& after) {
  std::vector<Bytes> chunks = {ihdr(width, height, 8, 2)};
  chunks.insert(chunks.end(), before.begin(), before.end());
  chunks.push_back(idat_for(sample_pixels(width, height, 3), std::size_t(width) * 3, height));
  chunks.insert(chunks.end(), after.begin(), after.end());
  chunks.push_back(chunk("IEND", {}));
  return png_file(chunks);
}

}  // namespace velomir::test
