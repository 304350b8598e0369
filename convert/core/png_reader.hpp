// png_reader.hpp -- the PNG reader: the chunk scanner for structure, limits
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

namespace velomir {

// Decodes the PNG file `file` (consumed; freed once decoded).  Throws
// ReadError as read_picture does.
Picture decode_png(Bytes&& file);

}  // namespace velomir
