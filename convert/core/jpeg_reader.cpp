// jpeg_reader.cpp -- the JPEG reader.
//
// libjpeg reports errors by calling back, and the callback leaves by
// longjmp.  Every setjmp sits in one of the small functions marked "C
// style" below, which hold no object with a destructor, so the jump never
// skips one.  They return false when libjpeg failed; the C++ code around
// them turns that into ReadError and frees what the session holds.
#include "core/jpeg_reader.hpp"

#include <climits>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <jpeglib.h>
// jerror.h after jpeglib.h: its list depends on jpeglib.h's configuration.
#include <jerror.h>

#include "core/errors.hpp"

namespace velomir {

namespace {

// The decoder and what its callbacks need; plain data only.
struct JpegSession {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  std::jmp_buf on_error;
  bool created;
  char message[JMSG_LENGTH_MAX];
};

// Warnings that mean the picture data is damaged or incomplete: libjpeg
// would fill the rest with grey, so they end the decoding instead.
bool is_damage_warning(int code) {
  switch (code) {
#ifdef D_ARITH_CODING_SUPPORTED
    case JWRN_ARITH_BAD_CODE:
#endif
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_JPEG_EOF:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
      return true;
    default:
      return false;
  }
}

void on_error_exit(j_common_ptr cinfo) {
  JpegSession* session = static_cast<JpegSession*>(cinfo->client_data);
  (*cinfo->err->format_message)(cinfo, session->message);
  std::longjmp(session->on_error, 1);
}

void on_message(j_common_ptr cinfo, int level) {
  if (level < 0 && is_damage_warning(cinfo->err->msg_code)) on_error_exit(cinfo);
  // Other warnings and traces are not reported.
}

// C style.  Creates the decoder on `data` and reads the header.
bool jpeg_open(JpegSession* s, const unsigned char* data, unsigned long size) {
  s->cinfo.err = jpeg_std_error(&s->err);
  s->err.error_exit = on_error_exit;
  s->err.emit_message = on_message;
  s->cinfo.client_data = s;  // kept by jpeg_create_decompress
  if (setjmp(s->on_error)) return false;
  jpeg_create_decompress(&s->cinfo);
  s->created = true;
  jpeg_mem_src(&s->cinfo, data, size);
  jpeg_save_markers(&s->cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_save_markers(&s->cinfo, JPEG_APP0 + 2, 0xFFFF);
  if (jpeg_read_header(&s->cinfo, TRUE) != JPEG_HEADER_OK) {
    std::strcpy(s->message, "no picture in the JPEG stream");
    return false;
  }
  s->cinfo.out_color_space = JCS_RGB;
  jpeg_calc_output_dimensions(&s->cinfo);
  return true;
}

// C style.  The ICC profile, malloc'ed into *icc, or *icc null when none.
bool jpeg_icc(JpegSession* s, JOCTET** icc, unsigned int* size) {
  *icc = nullptr;
  *size = 0;
  if (setjmp(s->on_error)) return false;
  jpeg_read_icc_profile(&s->cinfo, icc, size);
  return true;
}

// C style.  Decodes all rows into `out`, `stride` bytes apart.
bool jpeg_rows(JpegSession* s, unsigned char* out, std::size_t stride) {
  if (setjmp(s->on_error)) return false;
  jpeg_start_decompress(&s->cinfo);
  if (s->cinfo.output_components != 3) {
    std::strcpy(s->message, "unexpected JPEG output");
    return false;
  }
  while (s->cinfo.output_scanline < s->cinfo.output_height) {
    JSAMPROW row = out + std::size_t{s->cinfo.output_scanline} * stride;
    jpeg_read_scanlines(&s->cinfo, &row, 1);
  }
  jpeg_finish_decompress(&s->cinfo);
  return true;
}

// Ends the decoder on every way out of decode_jpeg.
struct SessionCloser {
  void operator()(JpegSession* s) const {
    if (s->created) jpeg_destroy_decompress(&s->cinfo);
    delete s;
  }
};

struct MallocFree {
  void operator()(JOCTET* p) const { std::free(p); }
};

[[noreturn]] void fail(const JpegSession& s) { throw ReadError(std::string("JPEG: ") + s.message); }

std::optional<Bytes> exif_segment(const jpeg_decompress_struct& cinfo) {
  static constexpr unsigned char kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
  for (jpeg_saved_marker_ptr m = cinfo.marker_list; m != nullptr; m = m->next) {
    if (m->marker == JPEG_APP0 + 1 && m->data_length >= sizeof kExifHeader &&
        std::memcmp(m->data, kExifHeader, sizeof kExifHeader) == 0) {
      return Bytes(m->data, m->data + m->data_length);
    }
  }
  return std::nullopt;
}

}  // namespace

Picture decode_jpeg(Bytes&& file) {
  Bytes bytes = std::move(file);
  if constexpr (sizeof(std::size_t) > sizeof(unsigned long)) {
    if (bytes.size() > ULONG_MAX) throw ReadError("JPEG: file too large");
  }
  std::unique_ptr<JpegSession, SessionCloser> session(new JpegSession());
  if (!jpeg_open(session.get(), bytes.data(), static_cast<unsigned long>(bytes.size()))) {
    fail(*session);
  }
  const jpeg_decompress_struct& cinfo = session->cinfo;
  if (!within_pixel_limit(cinfo.output_width, cinfo.output_height)) {
    throw ReadError("JPEG: picture has too many pixels");
  }
  Picture pic;
  pic.width = static_cast<int>(cinfo.output_width);
  pic.height = static_cast<int>(cinfo.output_height);
  pic.channels = 3;
  pic.exif = exif_segment(cinfo);

  JOCTET* icc_data = nullptr;
  unsigned int icc_size = 0;
  const bool icc_ok = jpeg_icc(session.get(), &icc_data, &icc_size);
  const std::unique_ptr<JOCTET, MallocFree> icc(icc_data);
  if (!icc_ok) fail(*session);
  if (icc) pic.icc_profile = Bytes(icc.get(), icc.get() + icc_size);

  const std::size_t stride = std::size_t(pic.width) * 3;
  pic.pixels.resize(stride * std::size_t(pic.height));
  if (!jpeg_rows(session.get(), pic.pixels.data(), stride)) fail(*session);
  Bytes().swap(bytes);
  return pic;
}

}  // namespace velomir
