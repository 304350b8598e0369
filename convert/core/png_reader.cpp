// png_reader.cpp -- the PNG reader.
//
// libspng decodes from a stream that the chunk walker fills as it goes: the
// signature and the chunks the pixels need, every other chunk judged and
// read for its metadata on the way.  After the last row the walk goes on to
// IEND, so the whole file is judged before the picture is returned.  The
// walker is told how far libspng has inflated the image data (while it
// reads before its last row), which keeps the verdict on a damaged zlib
// stream what it is for a decoder handed whole chunks (PngWalker::finish).
#include "core/png_reader.hpp"

#include <spng.h>

#include <cstdint>
#include <exception>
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

// What libspng reads from.  No exception may cross libspng's C frames, so a
// failure of the walk is kept here until libspng has returned.
struct PixelFeed {
  PngWalker* walker;
  std::exception_ptr failure;
};

int read_pixel_stream(spng_ctx* ctx, void* user, void* dest, std::size_t length) {
  PixelFeed* feed = static_cast<PixelFeed*>(user);
  try {
    if (!feed->walker->read_pixel_stream(static_cast<std::uint8_t*>(dest), length)) {
      return SPNG_IO_EOF;
    }
    // Past its last row libspng only skips the rest of the chunk.
    struct spng_row_info row;
    if (spng_get_row_info(ctx, &row) != SPNG_EOI) feed->walker->note_decoder_progress();
    return 0;
  } catch (...) {
    feed->failure = std::current_exception();
    return SPNG_IO_ERROR;
  }
}

void check(int rc, const char* what, const PixelFeed& feed) {
  if (rc == SPNG_OK) return;
  if (feed.failure) std::rethrow_exception(feed.failure);
  throw ReadError(std::string("PNG: ") + what + ": " + spng_strerror(rc));
}

}  // namespace

Picture decode_png(ByteSource& source) {
  PngWalker walker(source);
  PixelFeed feed{&walker, nullptr};
  SpngContext ctx(spng_ctx_new(0));
  if (!ctx) throw ReadError("PNG: out of memory");
  // The walker has already judged sizes; let libspng take any chunk size.
  check(spng_set_chunk_limits(ctx.get(), 0x7FFFFFFF, SIZE_MAX), "limits", feed);
  check(spng_set_png_stream(ctx.get(), read_pixel_stream, &feed), "stream", feed);

  struct spng_ihdr ihdr;
  check(spng_get_ihdr(ctx.get(), &ihdr), "header", feed);
  bool transparent = ihdr.color_type == 4 || ihdr.color_type == 6;
  if (ihdr.color_type == 0 || ihdr.color_type == 3) {
    struct spng_trns trns;
    const int rc = spng_get_trns(ctx.get(), &trns);
    if (rc != SPNG_ECHUNKAVAIL) check(rc, "tRNS", feed);
    transparent = rc == SPNG_OK;
  }
  const int format = transparent ? SPNG_FMT_RGBA8 : SPNG_FMT_RGB8;
  const int flags = transparent ? SPNG_DECODE_TRNS : 0;

  Picture pic;
  pic.width = static_cast<int>(ihdr.width);
  pic.height = static_cast<int>(ihdr.height);
  pic.channels = transparent ? 4 : 3;
  std::size_t size = 0;
  check(spng_decoded_image_size(ctx.get(), format, &size), "image size", feed);
  if (size != std::size_t(pic.width) * std::size_t(pic.height) * std::size_t(pic.channels)) {
    throw ReadError("PNG: unexpected image size");
  }
  // Row by row into memory taken up front but touched only as rows come:
  // a file that breaks off early costs nothing near its picture's size.
  check(spng_decode_image(ctx.get(), nullptr, 0, format, flags | SPNG_DECODE_PROGRESSIVE), "pixels",
        feed);
  pic.pixels.reserve(size);
  const std::size_t stride = size / std::size_t(pic.height);
  int rc = SPNG_OK;
  for (;;) {
    struct spng_row_info row;
    rc = spng_get_row_info(ctx.get(), &row);  // SPNG_EOI after the last row
    if (rc != SPNG_OK) break;
    // Adam7 passes come back to rows already there.
    const std::size_t end = (std::size_t{row.row_num} + 1) * stride;
    if (pic.pixels.size() < end) pic.pixels.resize(end);
    rc = spng_decode_row(ctx.get(), pic.pixels.data() + end - stride, stride);
    if (rc != SPNG_OK) break;
  }
  if (rc != SPNG_EOI) check(rc, "pixels", feed);
  if (pic.pixels.size() != size) throw ReadError("PNG: unexpected image size");

  PngScan scan = walker.finish();
  pic.icc_profile = std::move(scan.icc_profile);
  pic.exif = std::move(scan.exif);
  return pic;
}

}  // namespace velomir
