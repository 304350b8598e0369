// picture.hpp -- a decoded source picture and the reader that makes it.
//
// The reader identifies a file by its first bytes, never by its name: the
// PNG signature means PNG, a JPEG start-of-image marker means JPEG; anything
// else fails without being read further.  Pixels come as 8-bit RGB or RGBA,
// rows top to bottom, no padding between rows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace velomir {

// The picture's pixel count is refused above this: max(1, w) * max(1, h).
inline constexpr std::uint64_t kMaxPixels = 178'956'970;

using Bytes = std::vector<std::uint8_t>;

struct Picture {
  int width = 0;
  int height = 0;
  int channels = 0;  // 3 (RGB) or 4 (RGBA)
  Bytes pixels;      // width * height * channels bytes
  // The ICC profile: absent when the file has none; present but empty when
  // its compressed data was damaged.
  std::optional<Bytes> icc_profile;
  // The EXIF block as the file holds it; for a PNG eXIf chunk and for a
  // JPEG APP1 segment it begins with "Exif\0\0".
  std::optional<Bytes> exif;
};

// True when a picture of `width` x `height` pixels is within kMaxPixels.
bool within_pixel_limit(std::uint32_t width, std::uint32_t height);

// Reads and decodes the picture file `path`, reading it in pieces as the
// decoding goes (FileSource, files.hpp): a PNG up to the end of IEND, a JPEG
// up to its end-of-image marker and at most one piece past it.  Throws
// ReadError when the file cannot be opened or read, is not a regular file,
// is not a recognised picture, is damaged or truncated, or breaks a reader
// limit.
Picture read_picture(const std::filesystem::path& path);

// Decodes a picture from its file bytes, which it consumes, by the same
// reading as read_picture.  Same rules and errors.
Picture decode_picture(Bytes&& file);

}  // namespace velomir
