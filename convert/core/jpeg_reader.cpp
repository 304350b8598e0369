// jpeg_reader.cpp -- the JPEG reader.
//
// libjpeg reports errors by calling back, and the callback leaves by
// longjmp.  Every setjmp, and every callback of ours through which libjpeg
// may jump, sits in one of the small functions marked "C style" below, which
// hold no object with a destructor, so the jump never skips one.  They
// return false when libjpeg failed; the C++ code around them turns that into
// ReadError and frees what the session holds.
#include "core/jpeg_reader.hpp"

#include <algorithm>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <span>
#include <string>

#include <jpeglib.h>
// jerror.h after jpeglib.h: its list depends on jpeglib.h's configuration.
#include <jerror.h>

#include "core/errors.hpp"

namespace velomir {

namespace {

// A profile is split over at most 255 APP2 segments (their sequence numbers
// are bytes), so with a 256th kept jpeg_read_icc_profile refuses the
// profile just as it would with all of them.
constexpr int kMaxIccSegments = 256;

// The decoder and what its callbacks need; plain data only.
struct JpegSession {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  jpeg_source_mgr src;
  std::jmp_buf on_error;
  bool created;
  char message[JMSG_LENGTH_MAX];
  // The input: the bytes that identified the file, then the source.
  ByteSource* source;
  const JOCTET* head;
  std::size_t head_size;
  // The APP1 and APP2 segments kept so far.
  bool exif_kept;
  int icc_segments;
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

// ---- The source manager: the head, then the source ---------------------
// The source never suspends: fill_input() always returns with bytes.

void init_source(j_decompress_ptr) {}
void term_source(j_decompress_ptr) {}

// The next piece of the source in the buffer; false (with the message) when
// reading failed.  No exception crosses libjpeg's frames.
bool next_piece(JpegSession* s) noexcept {
  try {
    const std::span<const std::uint8_t> piece = s->source->next(kSourcePiece);
    s->src.next_input_byte = piece.data();
    s->src.bytes_in_buffer = piece.size();
    return true;
  } catch (const std::exception& e) {
    std::snprintf(s->message, sizeof s->message, "%s", e.what());
  } catch (...) {
    std::strcpy(s->message, "cannot read the JPEG file");
  }
  return false;
}

// C style.  At the end of the file, a warning and then a fake end-of-image
// marker, as jpeg_mem_src gives: the warning ends the decoding.
boolean fill_input(j_decompress_ptr cinfo) {
  JpegSession* s = static_cast<JpegSession*>(cinfo->client_data);
  if (s->head_size > 0) {
    s->src.next_input_byte = s->head;
    s->src.bytes_in_buffer = s->head_size;
    s->head_size = 0;
    return TRUE;
  }
  if (!next_piece(s)) std::longjmp(s->on_error, 1);
  if (s->src.bytes_in_buffer == 0) {
    static const JOCTET kFakeEnd[2] = {0xFF, JPEG_EOI};
    WARNMS(cinfo, JWRN_JPEG_EOF);
    s->src.next_input_byte = kFakeEnd;
    s->src.bytes_in_buffer = sizeof kFakeEnd;
  }
  return TRUE;
}

// C style.  As jpeg_mem_src skips.
void skip_input(j_decompress_ptr cinfo, long num_bytes) {
  jpeg_source_mgr* src = cinfo->src;
  if (num_bytes <= 0) return;
  while (num_bytes > static_cast<long>(src->bytes_in_buffer)) {
    num_bytes -= static_cast<long>(src->bytes_in_buffer);
    (*src->fill_input_buffer)(cinfo);
  }
  src->next_input_byte += num_bytes;
  src->bytes_in_buffer -= static_cast<std::size_t>(num_bytes);
}

// C style.  The next byte of the stream.
JOCTET segment_byte(j_decompress_ptr cinfo) {
  jpeg_source_mgr* src = cinfo->src;
  if (src->bytes_in_buffer == 0) (*src->fill_input_buffer)(cinfo);
  --src->bytes_in_buffer;
  return *src->next_input_byte++;
}

// C style.  libjpeg's reader of APP1 and APP2 segments.  Of them it keeps in
// cinfo.marker_list, whole and in file order as jpeg_save_markers would,
// only those the reader uses: the first APP1 segment that begins "Exif\0\0"
// (exif_segment) and up to kMaxIccSegments APP2 "ICC_PROFILE" segments
// (jpeg_read_icc_profile).  The others are skipped, so however many
// segments a file holds, those kept stay within 257 of 64 KiB each.
boolean keep_segment(j_decompress_ptr cinfo) {
  static const JOCTET kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
  static const JOCTET kIcc[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
  JpegSession* s = static_cast<JpegSession*>(cinfo->client_data);
  long length = static_cast<long>(segment_byte(cinfo)) << 8;
  length += segment_byte(cinfo);
  length -= 2;
  if (length < 0) return TRUE;  // a bogus length, which libjpeg's own reader passes over too
  JOCTET head[14];
  const long head_size = std::min(length, static_cast<long>(sizeof head));
  for (long i = 0; i < head_size; ++i) head[i] = segment_byte(cinfo);
  const bool exif = cinfo->unread_marker == JPEG_APP0 + 1 && !s->exif_kept && head_size >= 6 &&
                    std::memcmp(head, kExif, sizeof kExif) == 0;
  const bool icc = cinfo->unread_marker == JPEG_APP0 + 2 && s->icc_segments < kMaxIccSegments &&
                   head_size == sizeof head && std::memcmp(head, kIcc, sizeof kIcc) == 0;
  if (!exif && !icc) {
    if (length > head_size) (*cinfo->src->skip_input_data)(cinfo, length - head_size);
    return TRUE;
  }
  jpeg_saved_marker_ptr m = static_cast<jpeg_saved_marker_ptr>((*cinfo->mem->alloc_large)(
      reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
      sizeof(jpeg_marker_struct) + static_cast<std::size_t>(length)));
  m->next = nullptr;
  m->marker = static_cast<UINT8>(cinfo->unread_marker);
  m->original_length = static_cast<unsigned int>(length);
  m->data_length = static_cast<unsigned int>(length);
  m->data = reinterpret_cast<JOCTET*>(m + 1);
  std::memcpy(m->data, head, static_cast<std::size_t>(head_size));
  for (long done = head_size; done < length;) {
    jpeg_source_mgr* src = cinfo->src;
    if (src->bytes_in_buffer == 0) (*src->fill_input_buffer)(cinfo);
    const std::size_t n = std::min(src->bytes_in_buffer, static_cast<std::size_t>(length - done));
    std::memcpy(m->data + done, src->next_input_byte, n);
    src->next_input_byte += n;
    src->bytes_in_buffer -= n;
    done += static_cast<long>(n);
  }
  jpeg_saved_marker_ptr* end = &cinfo->marker_list;
  while (*end != nullptr) end = &(*end)->next;
  *end = m;
  if (exif) {
    s->exif_kept = true;
  } else {
    ++s->icc_segments;
  }
  return TRUE;
}

// C style.  Creates the decoder on the session's input and reads the header.
bool jpeg_open(JpegSession* s) {
  s->cinfo.err = jpeg_std_error(&s->err);
  s->err.error_exit = on_error_exit;
  s->err.emit_message = on_message;
  s->cinfo.client_data = s;  // kept by jpeg_create_decompress
  if (setjmp(s->on_error)) return false;
  jpeg_create_decompress(&s->cinfo);
  s->created = true;
  s->src.init_source = init_source;
  s->src.fill_input_buffer = fill_input;
  s->src.skip_input_data = skip_input;
  s->src.resync_to_restart = jpeg_resync_to_restart;
  s->src.term_source = term_source;
  s->src.bytes_in_buffer = 0;  // the first read fills it
  s->src.next_input_byte = nullptr;
  s->cinfo.src = &s->src;
  jpeg_set_marker_processor(&s->cinfo, JPEG_APP0 + 1, keep_segment);
  jpeg_set_marker_processor(&s->cinfo, JPEG_APP0 + 2, keep_segment);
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

Picture decode_jpeg(ByteSource& source, std::span<const std::uint8_t> head) {
  std::unique_ptr<JpegSession, SessionCloser> session(new JpegSession());
  session->source = &source;
  session->head = head.data();
  session->head_size = head.size();
  if (!jpeg_open(session.get())) fail(*session);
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
  return pic;
}

}  // namespace velomir
