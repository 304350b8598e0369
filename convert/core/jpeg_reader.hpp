// jpeg_reader.hpp -- the JPEG reader (libjpeg-turbo), for JPEG pictures
// saved under any name.
//
// Pixels come as 8-bit RGB (greyscale is widened).  The ICC profile comes
// from the APP2 "ICC_PROFILE" segments, the EXIF block from the first APP1
// segment that begins "Exif\0\0" (kept with that header).  A file whose
// entropy data is damaged or cut short fails rather than converting in
// part; CMYK pictures fail.  Of the APP1 and APP2 segments, only those
// kept for the picture are held in memory.
#pragma once

#include <span>

#include "core/picture.hpp"
#include "core/source.hpp"

namespace velomir {

// Decodes the JPEG file whose first bytes, those that identified it, are
// `head` and whose other bytes follow in `source`.  libjpeg reads no further
// than the end-of-image marker; the source is read in pieces of kSourcePiece
// bytes, so at most that much past it.  Throws ReadError as read_picture does.
Picture decode_jpeg(ByteSource& source, std::span<const std::uint8_t> head);

}  // namespace velomir
