// png_builder.hpp -- a small PNG writer for test fixtures: chunks with their
// CRC (zlib's crc32), zlib streams, and whole files from parts, so each test
// states exactly which chunks its file holds and in which order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/picture.hpp"

namespace velomir::test {

Bytes bytes_of(std::string_view text);

// One chunk: length, type, data, CRC.
Bytes chunk(std::string_view type, const Bytes& data);

// `raw` as a zlib stream.
Bytes zlib_compress(const Bytes& raw, int level = 9);

Bytes ihdr(std::uint32_t width, std::uint32_t height, std::uint8_t bit_depth,
           std::uint8_t colour_type, std::uint8_t interlace = 0);

// Text and metadata chunks.
Bytes text_chunk(std::string_view keyword, const Bytes& text);
Bytes ztxt_chunk(std::string_view keyword, const Bytes& text);
Bytes itxt_chunk(std::string_view keyword, const Bytes& text, bool compressed);
Bytes iccp_chunk(std::string_view name, std::uint8_t method, const Bytes& compressed);
Bytes exif_chunk(const Bytes& data);

// The signature followed by `chunks` as given.
Bytes png_file(const std::vector<Bytes>& chunks);

// Deterministic 8-bit samples for a width x height picture of `channels`.
Bytes sample_pixels(int width, int height, int channels);

// IDAT data (one chunk) for rows of `row_bytes` bytes each, filter 0.
Bytes idat_for(const Bytes& pixels, std::size_t row_bytes, int height);

// A whole 8-bit RGB PNG of sample_pixels(width, height, 3): IHDR,
// `before` chunks, IDAT, `after` chunks, IEND.
Bytes rgb_png(int width, int height, const std::vector<Bytes>& before = {},
              const std::vector<Bytes>& after = {});

}  // namespace velomir::test
