// png_chunks.hpp -- the PNG chunk scanner: structure, reader limits and the
// metadata a conversion carries.
//
// The scanner checks the whole file before any pixel is decoded: the
// signature, every chunk's length and CRC, IHDR first and valid, one run of
// IDAT chunks, and IEND at the end, so a damaged or truncated file is never
// converted in part.  The pixel limit is applied to the header before any
// pixel memory is taken.  Metadata is a map in which a later chunk replaces
// an earlier one, chunks after the image data included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/picture.hpp"

namespace velomir {

// A profile, or the text of one compressed text chunk, inflating to more
// than this makes the file unreadable.
inline constexpr std::size_t kMaxInflatedChunk = 1'048'576;

// The texts of all text chunks together may not exceed this.
inline constexpr std::uint64_t kMaxTextTotal = 67'108'864;

struct PngHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t bit_depth = 0;
  std::uint8_t colour_type = 0;
  std::uint8_t interlace = 0;
};

// One whole chunk in the file: length field, type, data and CRC.
struct ChunkSpan {
  std::size_t offset = 0;
  std::size_t size = 0;
};

struct PngScan {
  PngHeader header;
  // From the last iCCP chunk: the inflated profile; empty when its
  // compressed data was damaged.
  std::optional<Bytes> icc_profile;
  // From the last eXIf chunk ("Exif\0\0" and the chunk data) or tEXt chunk
  // with the keyword "exif" (its text bytes as stored), whichever is later.
  std::optional<Bytes> exif;
  // The chunks the pixels need, in file order: IHDR, PLTE (palette
  // pictures), the first tRNS before the image data (greyscale and palette
  // pictures), the IDAT chunks, IEND.
  std::vector<ChunkSpan> pixel_chunks;
};

// Scans the PNG file `file`.  Throws ReadError when its structure is broken,
// the picture has more than kMaxPixels pixels, a profile or text chunk uses
// an unknown compression method, one inflates past kMaxInflatedChunk, or the
// texts together pass kMaxTextTotal.  Text chunks whose fields cannot be
// told apart are ignored; damaged compressed text counts as empty.
PngScan scan_png(std::span<const std::uint8_t> file);

// Rewrites `file` in place as the signature followed by scan.pixel_chunks
// only, so the pixel decoder sees none of the chunks whose rules the scanner
// has already applied.  `scan` must come from scan_png(file).
void keep_pixel_chunks(Bytes& file, const PngScan& scan);

}  // namespace velomir
