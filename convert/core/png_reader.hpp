// png_reader.hpp -- the PNG reader: the chunk walker for structure, limits
// and metadata, libspng for the pixels.
//
// Pixel formats: 8-bit RGB and RGBA pass unchanged; every other picture
// becomes RGBA when it carries transparency (an alpha channel, or a tRNS
// chunk in a greyscale or palette picture) and RGB otherwise.  A tRNS
// colour in a truecolour picture has no effect.  16-bit samples keep their
// high byte; greyscale below 8 bits is scaled as PNG defines it (1 -> 255);
// no gamma correction is made.
#pragma once

#include "core/picture.hpp"
#include "core/source.hpp"

namespace velomir {

// Decodes the PNG file in `source`, whose eight-byte signature has been read
// and checked; the file is read no further than the end of IEND.  Throws
// ReadError as read_picture does.
Picture decode_png(ByteSource& source);

}  // namespace velomir
