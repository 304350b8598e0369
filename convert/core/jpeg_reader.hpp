// jpeg_reader.hpp -- the JPEG reader (libjpeg-turbo), for JPEG pictures
// saved under any name.
//
// Pixels come as 8-bit RGB (greyscale is widened).  The ICC profile comes
// from the APP2 "ICC_PROFILE" segments, the EXIF block from the first APP1
// segment that begins "Exif\0\0" (kept with that header).  A file whose
// entropy data is damaged or cut short fails rather than converting in
// part; CMYK pictures fail.
#pragma once

#include "core/picture.hpp"

namespace velomir {

// Decodes the JPEG file `file` (consumed; freed once decoded).  Throws
// ReadError as read_picture does.
Picture decode_jpeg(Bytes&& file);

}  // namespace velomir
