// webp_writer.hpp -- the WebP writer: libwebp's encoder with the program's
// settings, and the container with the ICC profile and EXIF block.
//
// The result is one still picture, byte for byte what cwebp gives for the
// same pixels and settings, extended by an ICCP chunk for a non-empty
// profile and an EXIF chunk for a non-empty EXIF block; never XMP.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/picture.hpp"

namespace velomir {

struct EncodeSettings {
  bool lossless = false;
  int quality = 80;  // lossy mode only (60 to 100); lossless uses effort 80
  Bytes icc;         // empty: no ICCP chunk
  Bytes exif;        // empty: no EXIF chunk
};

// Encodes `pic` as a complete WebP file.  libwebp's defaults, then: lossless
// 1/0, quality 80 (lossless effort) or `quality`, alpha_quality 100,
// method 6, exact 1 in lossless mode (colours under transparent pixels
// stay), thread_level 1.  The picture's pixels are freed as soon as libwebp
// has imported them.  Throws EncodeError when libwebp refuses the settings
// or the picture, or runs out of memory.
Bytes encode_webp(Picture&& pic, const EncodeSettings& settings);

// The EXIF block to hand to encode_webp: `exif` with one leading
// "Exif\0\0" removed; empty when absent.
Bytes exif_for_encoder(const std::optional<Bytes>& exif);

// The ICC profile to hand to encode_webp: `icc` or empty when absent.
Bytes icc_for_encoder(const std::optional<Bytes>& icc);

}  // namespace velomir
