// png_chunks.hpp -- the PNG chunk walker: structure, reader limits and the
// metadata a conversion carries, read chunk by chunk.
//
// The walker reads a file front to back, one chunk at a time, and stops at
// the end of IEND: bytes after it are never read.  It checks every chunk's
// length and CRC, IHDR first and valid, one run of IDAT chunks, and IEND at
// the end; a damaged or truncated file fails before the walk is through, so
// it is never converted in part.  The pixel limit is applied to the header
// before anything after it is read.  Chunk data is taken in pieces, and
// only the metadata a conversion keeps (the profile, the EXIF block) is held
// in memory.  Metadata is a map in which a later chunk replaces an earlier
// one, chunks after the image data included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/picture.hpp"
#include "core/source.hpp"

namespace velomir {

// A profile, or the text of one compressed text chunk, inflating to more
// than this makes the file unreadable.
inline constexpr std::size_t kMaxInflatedChunk = 1'048'576;

// The texts of all text chunks together may not exceed this.
inline constexpr std::uint64_t kMaxTextTotal = 67'108'864;

// What the profile and compressed text chunks of one file may inflate to
// together, damaged ones included, counted as the output grows: one profile
// at its limit beside texts at theirs.
inline constexpr std::uint64_t kMaxInflatedTotal = kMaxTextTotal + kMaxInflatedChunk;

struct PngHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t bit_depth = 0;
  std::uint8_t colour_type = 0;
  std::uint8_t interlace = 0;
};

struct PngScan {
  PngHeader header;
  // From the last iCCP chunk: the inflated profile; empty when its
  // compressed data was damaged.
  std::optional<Bytes> icc_profile;
  // From the last eXIf chunk ("Exif\0\0" and the chunk data) or tEXt chunk
  // with the keyword "exif" (its text bytes as stored), whichever is later.
  std::optional<Bytes> exif;
};

// Walks one PNG file.  Throws ReadError when its structure is broken, the
// picture has more than kMaxPixels pixels, a profile or text chunk uses an
// unknown compression method, one inflates past kMaxInflatedChunk, they
// inflate past kMaxInflatedTotal together, or the texts together pass
// kMaxTextTotal.  Text chunks whose fields cannot be told apart are ignored;
// damaged compressed text counts as empty.
class PngWalker {
 public:
  // Walks the file in `source`, whose first eight bytes, the signature, have
  // been read and checked.
  explicit PngWalker(ByteSource& source);
  ~PngWalker();
  PngWalker(const PngWalker&) = delete;
  PngWalker& operator=(const PngWalker&) = delete;

  // Copies the next `n` bytes of the pixel stream to `out`: the file as the
  // pixel decoder needs it, that is the signature followed by the chunks the
  // pixels need (IHDR, PLTE of a palette picture, the first tRNS before the
  // image data of a greyscale or palette picture, the IDAT chunks, IEND),
  // whole and in file order.  The walk judges every other chunk, and reads
  // its metadata, as it passes it.  Returns false when the stream ends
  // first.
  bool read_pixel_stream(std::uint8_t* out, std::size_t n);

  // The pixel decoder, still decoding rows, has handed all of the pixel
  // stream read so far to zlib.
  void note_decoder_progress();

  // Walks on to the end of IEND and returns what the walk found.  When the
  // pixel decoder stopped short of the end of the IDAT chunk that holds the
  // picture's last byte (note_decoder_progress), the image data's zlib
  // stream is first followed through the rest of that chunk, as far as a
  // decoder handed the chunk whole would follow it, and a stream damaged
  // there fails the file.
  PngScan finish();

 private:
  struct Walk;
  std::unique_ptr<Walk> walk_;
};

// Walks the whole PNG file `file` (signature included) without decoding its
// image data.  Throws as PngWalker does.
PngScan scan_png(std::span<const std::uint8_t> file);

}  // namespace velomir
