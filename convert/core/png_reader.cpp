// png_reader.cpp -- the PNG reader.
#include "core/png_reader.hpp"

#include <spng.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/errors.hpp"
#include "core/png_chunks.hpp"

namespace velomir {

namespace {

struct SpngFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using SpngContext = std::unique_ptr<spng_ctx, SpngFree>;

void check(int rc, const char* what) {
  if (rc != SPNG_OK) {
    throw ReadError(std::string("PNG: ") + what + ": " + spng_strerror(rc));
  }
}

// Decodes the pixels of `file`, which holds only the chunks the pixels need.
Picture decode_pixels(const Bytes& file, const PngHeader& header) {
  SpngContext ctx(spng_ctx_new(0));
  if (!ctx) throw ReadError("PNG: out of memory");
  // The scanner has already judged sizes; let libspng take any chunk size.
  check(spng_set_chunk_limits(ctx.get(), 0x7FFFFFFF, SIZE_MAX), "limits");
  check(spng_set_png_buffer(ctx.get(), file.data(), file.size()), "buffer");

  struct spng_ihdr ihdr;
  check(spng_get_ihdr(ctx.get(), &ihdr), "header");
  bool transparent = header.colour_type == 4 || header.colour_type == 6;
  if (header.colour_type == 0 || header.colour_type == 3) {
    struct spng_trns trns;
    const int rc = spng_get_trns(ctx.get(), &trns);
    if (rc != SPNG_ECHUNKAVAIL) check(rc, "tRNS");
    transparent = rc == SPNG_OK;
  }
  const int format = transparent ? SPNG_FMT_RGBA8 : SPNG_FMT_RGB8;
  const int flags = transparent ? SPNG_DECODE_TRNS : 0;

  Picture pic;
  pic.width = static_cast<int>(ihdr.width);
  pic.height = static_cast<int>(ihdr.height);
  pic.channels = transparent ? 4 : 3;
  std::size_t size = 0;
  check(spng_decoded_image_size(ctx.get(), format, &size), "image size");
  if (size != std::size_t(pic.width) * std::size_t(pic.height) * std::size_t(pic.channels)) {
    throw ReadError("PNG: unexpected image size");
  }
  pic.pixels.resize(size);
  check(spng_decode_image(ctx.get(), pic.pixels.data(), size, format, flags), "pixels");
  return pic;
}

}  // namespace

Picture decode_png(Bytes&& file) {
  Bytes bytes = std::move(file);
  PngScan scan = scan_png(bytes);
  keep_pixel_chunks(bytes, scan);
  Picture pic = decode_pixels(bytes, scan.header);
  Bytes().swap(bytes);  // the file bytes go before the caller encodes
  pic.icc_profile = std::move(scan.icc_profile);
  pic.exif = std::move(scan.exif);
  return pic;
}

}  // namespace velomir
