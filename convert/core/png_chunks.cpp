// png_chunks.cpp -- the PNG chunk walker.
#include "core/png_chunks.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "core/errors.hpp"

namespace velomir {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFF;
constexpr std::size_t kMaxKeyword = 79;
constexpr std::uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};

std::uint32_t read_be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

bool is_type(const std::uint8_t* type, const char (&name)[5]) {
  return std::memcmp(type, name, 4) == 0;
}

bool is_letter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// ---------------------------------------------------------------------------
// zlib streams.

// Owns a zlib inflate stream, so every exit ends it.
class InflateStream {
 public:
  InflateStream() {
    if (inflateInit(&stream_) != Z_OK) throw ReadError("zlib cannot start");
  }
  ~InflateStream() { inflateEnd(&stream_); }
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;
  z_stream* get() { return &stream_; }

 private:
  z_stream stream_{};
};

enum class Inflated { kMore, kComplete, kTooLarge, kDamaged };

// Inflates a zlib stream that arrives in pieces, stopping as soon as more
// than `limit` bytes come out, so a bomb is never inflated in full.  All
// output also counts against `budget`, shared by the chunks of one file;
// passing it fails the file at once.  Keeps the output in `*out` when `out`
// is not null.
class LimitedInflate {
 public:
  LimitedInflate(std::size_t limit, std::uint64_t& budget, Bytes* out)
      : limit_(limit), budget_(budget), out_(out) {}

  // Inflates the next piece; once the outcome is known, later pieces are
  // not looked at.
  Inflated feed(std::span<const std::uint8_t> in) {
    if (result_ != Inflated::kMore) return result_;
    z_stream* zs = stream_.get();
    zs->next_in = const_cast<Bytef*>(in.data());  // zlib never writes it
    zs->avail_in = static_cast<uInt>(in.size());  // a piece is small
    for (;;) {
      // One byte past the limit, or past the budget, shows it.
      std::size_t room = static_cast<std::size_t>(
          std::min<std::uint64_t>(limit_ + 1 - total_, budget_ + 1));
      std::uint8_t* dst = scratch_;
      if (out_ != nullptr) {
        room = std::min(room, kStep);
        out_->resize(total_ + room);
        dst = out_->data() + total_;
      } else {
        room = std::min(room, sizeof scratch_);
      }
      zs->next_out = dst;
      zs->avail_out = static_cast<uInt>(room);
      const int rc = inflate(zs, Z_NO_FLUSH);
      const std::size_t got = room - zs->avail_out;
      total_ += got;
      if (got > budget_) throw ReadError("PNG: metadata inflates past its budget");
      budget_ -= got;
      if (total_ > limit_) return end(Inflated::kTooLarge);
      if (rc == Z_STREAM_END) return end(Inflated::kComplete);
      if (rc == Z_MEM_ERROR) throw ReadError("out of memory inflating a chunk");
      if (rc != Z_OK && rc != Z_BUF_ERROR) return end(Inflated::kDamaged);
      if (zs->avail_out == 0) continue;  // more output may be waiting
      if (zs->avail_in == 0) {
        if (out_ != nullptr) out_->resize(total_);
        return Inflated::kMore;
      }
      return end(Inflated::kDamaged);  // no progress with input and room left
    }
  }

  // The outcome once the input has ended: a stream that has not ended is
  // damaged.
  Inflated finish() { return result_ == Inflated::kMore ? end(Inflated::kDamaged) : result_; }

  std::size_t size() const { return total_; }

 private:
  static constexpr std::size_t kStep = 64 * 1024;

  Inflated end(Inflated result) {
    result_ = result;
    if (out_ != nullptr) out_->resize(result == Inflated::kComplete ? total_ : 0);
    return result;
  }

  InflateStream stream_;
  const std::size_t limit_;
  std::uint64_t& budget_;
  Bytes* const out_;
  std::size_t total_ = 0;
  Inflated result_ = Inflated::kMore;
  std::uint8_t scratch_[4096];
};

// The size of the picture's filtered rows, the image data's inflated size:
// each row of each pass (Adam7 has seven, without their empty ones) is a
// filter byte and the row's samples, packed to whole bytes.
std::uint64_t raw_size(const PngHeader& h) {
  static constexpr std::uint8_t kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
  const std::uint64_t bits = std::uint64_t{kChannels[h.colour_type]} * h.bit_depth;
  const auto rows = [&](std::uint64_t width, std::uint64_t height) {
    return width == 0 || height == 0 ? 0 : height * (1 + (width * bits + 7) / 8);
  };
  if (h.interlace == 0) return rows(h.width, h.height);
  struct Pass {
    std::uint32_t x0, y0, dx, dy;
  };
  static constexpr Pass kPasses[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                      {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  const auto count = [](std::uint32_t size, std::uint32_t start, std::uint32_t step) {
    return size > start ? (std::uint64_t{size} - start + step - 1) / step : 0;
  };
  std::uint64_t total = 0;
  for (const Pass& p : kPasses) {
    total += rows(count(h.width, p.x0, p.dx), count(h.height, p.y0, p.dy));
  }
  return total;
}

// The image data's zlib stream as a decoder that is handed each IDAT chunk
// whole meets it: inflated until the picture's last byte, then on through
// the rest of that chunk without room for output, which still takes the end
// of the deflate blocks and the Adler-32 check, and no further.  A damaged
// stream within that span fails the file.
class ImageDataCheck {
 public:
  explicit ImageDataCheck(const PngHeader& header) : wanted_(raw_size(header)) {}

  void data(std::span<const std::uint8_t> piece) {
    if (stage_ == Stage::kDone || piece.empty()) return;
    z_stream* zs = stream_.get();
    zs->next_in = const_cast<Bytef*>(piece.data());
    zs->avail_in = static_cast<uInt>(piece.size());
    for (;;) {
      const std::size_t room =
          stage_ == Stage::kRows ? static_cast<std::size_t>(std::min<std::uint64_t>(
                                       wanted_ - produced_, sizeof scratch_))
                                 : 0;
      zs->next_out = scratch_;
      zs->avail_out = static_cast<uInt>(room);
      const int rc = inflate(zs, Z_NO_FLUSH);
      produced_ += room - zs->avail_out;
      if (rc == Z_STREAM_END) {
        if (produced_ < wanted_) throw ReadError("PNG: image data ends too soon");
        stage_ = Stage::kDone;
        return;
      }
      if (rc == Z_MEM_ERROR) throw ReadError("out of memory inflating the image data");
      if (rc != Z_OK && rc != Z_BUF_ERROR) throw ReadError("PNG: damaged image data");
      if (stage_ == Stage::kRows && produced_ == wanted_) stage_ = Stage::kRest;
      if (zs->avail_in == 0) return;
      if (rc == Z_BUF_ERROR) {  // it stopped where it needs room for output
        stage_ = Stage::kDone;
        return;
      }
    }
  }

  void chunk_end() {
    if (stage_ == Stage::kRest) stage_ = Stage::kDone;
  }

 private:
  enum class Stage { kRows, kRest, kDone };
  InflateStream stream_;
  const std::uint64_t wanted_;
  std::uint64_t produced_ = 0;
  Stage stage_ = Stage::kRows;
  std::uint8_t scratch_[16384];
};

// ---------------------------------------------------------------------------
// The header.

void check_header(const PngHeader& h) {
  if (h.width == 0 || h.width > kMaxChunkLength || h.height == 0 || h.height > kMaxChunkLength) {
    throw ReadError("PNG: bad picture size");
  }
  bool depth_ok = false;
  switch (h.colour_type) {
    case 0:
      depth_ok = h.bit_depth == 1 || h.bit_depth == 2 || h.bit_depth == 4 || h.bit_depth == 8 ||
                 h.bit_depth == 16;
      break;
    case 3:
      depth_ok = h.bit_depth == 1 || h.bit_depth == 2 || h.bit_depth == 4 || h.bit_depth == 8;
      break;
    case 2:
    case 4:
    case 6:
      depth_ok = h.bit_depth == 8 || h.bit_depth == 16;
      break;
    default:
      throw ReadError("PNG: bad colour type");
  }
  if (!depth_ok) throw ReadError("PNG: bad bit depth");
  if (h.interlace > 1) throw ReadError("PNG: bad interlace method");
}

PngHeader read_header(const std::uint8_t* data) {
  PngHeader h;
  h.width = read_be32(&data[0]);
  h.height = read_be32(&data[4]);
  h.bit_depth = data[8];
  h.colour_type = data[9];
  if (data[10] != 0 || data[11] != 0) throw ReadError("PNG: bad method");
  h.interlace = data[12];
  check_header(h);
  if (!within_pixel_limit(h.width, h.height)) {
    throw ReadError("PNG: picture has too many pixels");
  }
  return h;
}

// ---------------------------------------------------------------------------
// Metadata chunks, read as their data passes.

enum class Meta { kNone, kProfile, kExif, kText, kCompressedText, kInternationalText };

Meta meta_kind(const std::uint8_t* type) {
  if (is_type(type, "iCCP")) return Meta::kProfile;
  if (is_type(type, "eXIf")) return Meta::kExif;
  if (is_type(type, "tEXt")) return Meta::kText;
  if (is_type(type, "zTXt")) return Meta::kCompressedText;
  if (is_type(type, "iTXt")) return Meta::kInternationalText;
  return Meta::kNone;
}

// What the metadata chunks of one file have added up to.
struct Totals {
  std::uint64_t text = 0;                      // against kMaxTextTotal
  std::uint64_t inflate = kMaxInflatedTotal;  // left of the budget
};

// One metadata chunk.  Its fields are taken in order as the data passes:
// a keyword of 0 to 79 bytes ended by a NUL (none for eXIf), then
//   iCCP: compression method, compressed profile;
//   tEXt: text;
//   zTXt: compression method, compressed text;
//   iTXt: compression flag, compression method, language tag, NUL,
//         translated keyword, NUL, text (compressed when the flag is 1).
class MetaChunk {
 public:
  MetaChunk(Meta kind, std::uint32_t length, Totals& totals)
      : kind_(kind), left_(length), totals_(totals) {
    if (kind_ == Meta::kExif) {
      kept_.assign(std::begin(kExifHeader), std::end(kExifHeader));
      stage_ = Stage::kKeep;
    }
  }

  void take(std::span<const std::uint8_t> piece) {
    while (!piece.empty()) {
      const std::size_t used = step(piece);
      left_ -= static_cast<std::uint32_t>(used);
      piece = piece.subspan(used);
    }
  }

  // After the chunk's CRC has been checked: its value goes into `scan`.
  void finish(PngScan& scan) {
    switch (kind_) {
      case Meta::kProfile:
        if (stage_ == Stage::kKeyword || stage_ == Stage::kMethod) {
          throw ReadError("PNG: broken iCCP chunk");
        }
        if (inflate_->finish() == Inflated::kComplete) {
          scan.icc_profile = std::move(kept_);
        } else {
          scan.icc_profile.emplace();  // damaged: the entry stays, without a value
        }
        return;
      case Meta::kExif:
        scan.exif = std::move(kept_);
        return;
      case Meta::kText:
        if (keep_exif_) scan.exif = std::move(kept_);
        return;
      case Meta::kCompressedText:
      case Meta::kInternationalText:
        if (inflate_ && inflate_->finish() == Inflated::kComplete) {
          totals_.text += inflate_->size();
          if (totals_.text > kMaxTextTotal) throw ReadError("PNG: too much text");
        }
        return;
      case Meta::kNone:
        return;
    }
  }

 private:
  enum class Stage { kKeyword, kMethod, kFlag, kLanguage, kTranslated, kInflate, kKeep, kSkip };

  // Takes what the current field needs from the start of `piece`; returns
  // how many bytes that was (at least one).
  std::size_t step(std::span<const std::uint8_t> piece) {
    switch (stage_) {
      case Stage::kKeyword: {
        const std::size_t look = std::min(piece.size(), kMaxKeyword + 1 - keyword_.size());
        const auto* nul = static_cast<const std::uint8_t*>(std::memchr(piece.data(), 0, look));
        const std::size_t n = nul == nullptr ? look : static_cast<std::size_t>(nul - piece.data());
        keyword_.append(reinterpret_cast<const char*>(piece.data()), n);
        if (nul != nullptr) {
          after_keyword(left_ - n - 1);
          return n + 1;
        }
        if (keyword_.size() > kMaxKeyword) no_keyword();
        return n;
      }
      case Stage::kMethod:
        method_ = piece[0];
        if (kind_ == Meta::kInternationalText) {
          stage_ = Stage::kLanguage;
        } else {
          if (method_ != 0) {
            throw ReadError(kind_ == Meta::kProfile ? "PNG: unknown iCCP compression"
                                                    : "PNG: unknown text compression");
          }
          start_inflate();
        }
        return 1;
      case Stage::kFlag:
        flag_ = piece[0];
        stage_ = Stage::kMethod;
        return 1;
      case Stage::kLanguage:
      case Stage::kTranslated: {
        const auto* nul =
            static_cast<const std::uint8_t*>(std::memchr(piece.data(), 0, piece.size()));
        if (nul == nullptr) return piece.size();
        const std::size_t n = static_cast<std::size_t>(nul - piece.data()) + 1;
        if (stage_ == Stage::kLanguage) {
          stage_ = Stage::kTranslated;
        } else {
          international_text(left_ - n);
        }
        return n;
      }
      case Stage::kInflate: {
        const Inflated result = inflate_->feed(piece);
        if (result == Inflated::kTooLarge) {
          throw ReadError(kind_ == Meta::kProfile ? "PNG: ICC profile too large"
                                                  : "PNG: compressed text too large");
        }
        if (result != Inflated::kMore) stage_ = Stage::kSkip;  // the rest is not part of it
        return piece.size();
      }
      case Stage::kKeep:
        kept_.insert(kept_.end(), piece.begin(), piece.end());
        return piece.size();
      case Stage::kSkip:
        return piece.size();
    }
    return piece.size();
  }

  // The keyword has ended, with `rest` bytes of the chunk after its NUL.
  void after_keyword(std::uint32_t rest) {
    switch (kind_) {
      case Meta::kProfile:
      case Meta::kCompressedText:
        stage_ = Stage::kMethod;
        return;
      case Meta::kInternationalText:
        stage_ = Stage::kFlag;
        return;
      case Meta::kText:
        count_text(rest);
        keep_exif_ = keyword_ == "exif";
        stage_ = keep_exif_ ? Stage::kKeep : Stage::kSkip;
        return;
      case Meta::kExif:
      case Meta::kNone:
        return;
    }
  }

  // The keyword has no end within its 79 bytes: the fields cannot be told
  // apart.
  void no_keyword() {
    if (kind_ == Meta::kProfile) throw ReadError("PNG: broken iCCP chunk");
    stage_ = Stage::kSkip;
  }

  // The text of an iTXt chunk begins, `rest` bytes long.
  void international_text(std::uint32_t rest) {
    if (flag_ == 0) {
      count_text(rest);
      stage_ = Stage::kSkip;
    } else if (flag_ == 1) {
      if (method_ != 0) throw ReadError("PNG: unknown text compression");
      start_inflate();
    } else {
      stage_ = Stage::kSkip;
    }
  }

  void count_text(std::uint32_t size) {
    totals_.text += size;
    if (totals_.text > kMaxTextTotal) throw ReadError("PNG: too much text");
  }

  void start_inflate() {
    Bytes* const out = kind_ == Meta::kProfile ? &kept_ : nullptr;
    inflate_.emplace(kMaxInflatedChunk, totals_.inflate, out);
    stage_ = Stage::kInflate;
  }

  const Meta kind_;
  std::uint32_t left_;  // bytes of the chunk not yet taken
  Totals& totals_;
  Stage stage_ = Stage::kKeyword;
  std::string keyword_;
  std::uint8_t flag_ = 0;
  std::uint8_t method_ = 0;
  bool keep_exif_ = false;
  Bytes kept_;
  std::optional<LimitedInflate> inflate_;
};

}  // namespace

// ---------------------------------------------------------------------------
// The walk over the chunks.

// libspng reads the image data in pieces of 8 KiB and stops inflating at
// the piece that holds the picture's last byte; handed a chunk whole, zlib
// would go on through the rest of it (to the end of the deflate blocks and
// the Adler-32 check) and could still find the stream damaged there.  So
// that the verdict does not depend on how the data was fed, the walk notes
// how far libspng inflated, and where that is short of its chunk's end the
// stream is followed again from the start of the image data, through that
// chunk (ImageDataCheck).  That takes place only where the chunk goes on
// past the piece with the last row: bytes after the stream's end, or the
// stream's own last bytes (the end of its blocks, the check) beyond it.
struct PngWalker::Walk {
  explicit Walk(ByteSource& source) : source(source) {}

  ByteSource& source;
  std::uint64_t offset = sizeof kSignature;  // of the next byte the walk reads
  PngScan scan;
  Totals totals;
  bool have_header = false;
  bool have_palette = false;
  bool have_trns = false;
  bool in_idat = false;
  bool idat_done = false;  // a run of IDAT chunks has ended
  std::uint64_t first_idat = 0;  // where the run begins

  // The pixel stream: what is ready to hand out, and where the walk is.
  enum class Phase { kSignature, kChunks, kData, kCrc, kEnd };
  Phase phase = Phase::kSignature;
  std::span<const std::uint8_t> ready;
  bool ready_is_data = false;
  std::uint8_t held[16];  // a kept chunk's header, IHDR data or CRC
  // The kept chunk being handed out.
  std::uint64_t chunk_at = 0;
  std::uint32_t data_length = 0;
  std::uint32_t left = 0;    // of its data, still to be read
  std::uint32_t served = 0;  // of its data, handed out
  uLong crc = 0;
  bool idat = false;
  bool iend = false;

  // How far the pixel decoder used the image data: in which IDAT chunk, and
  // how much of its data.
  struct Used {
    std::uint64_t chunk = 0;
    std::uint32_t length = 0;
    std::uint32_t data = 0;
    bool any = false;
  };
  Used used;

  // Makes the next part of the pixel stream ready; false at its end.
  bool advance();
  // Reads from the source, counting the offset.
  bool read(std::uint8_t* out, std::size_t n);
  // Reads the next chunk's length and type into `header`, and checks them.
  std::uint32_t chunk_header(std::uint8_t* header);
  // The next piece of the current chunk's data, `rest` bytes of which are
  // still to come.
  std::span<const std::uint8_t> data_piece(std::uint32_t rest);
  void check_crc(std::uint8_t* out);
  // Judges a chunk by its type and place; true when the pixel stream keeps it.
  bool place(const std::uint8_t* type, std::uint32_t length);
  // Reads a chunk the pixel stream leaves out, for its metadata.
  void walk_over(const std::uint8_t* type, std::uint32_t length);
  // Follows the image data from the start of the run through the chunk
  // where the pixel decoder stopped; the walk then goes on where it was.
  void recheck_image_data();
};

bool PngWalker::Walk::read(std::uint8_t* out, std::size_t n) {
  const std::size_t got = read_up_to(source, out, n);
  offset += got;
  return got == n;
}

std::uint32_t PngWalker::Walk::chunk_header(std::uint8_t* header) {
  if (!read(header, 8)) throw ReadError("PNG: truncated");
  const std::uint32_t length = read_be32(header);
  if (length > kMaxChunkLength) throw ReadError("PNG: bad chunk length");
  if (!std::all_of(header + 4, header + 8, is_letter)) throw ReadError("PNG: bad chunk type");
  crc = crc32(crc32(0L, Z_NULL, 0), header + 4, 4);
  return length;
}

std::span<const std::uint8_t> PngWalker::Walk::data_piece(std::uint32_t rest) {
  const std::span<const std::uint8_t> piece =
      source.next(std::min<std::size_t>(rest, kSourcePiece));
  offset += piece.size();
  if (piece.empty()) throw ReadError("PNG: truncated");
  crc = crc32(crc, piece.data(), static_cast<uInt>(piece.size()));
  return piece;
}

void PngWalker::Walk::check_crc(std::uint8_t* out) {
  if (!read(out, 4)) throw ReadError("PNG: truncated");
  if (read_be32(out) != static_cast<std::uint32_t>(crc)) throw ReadError("PNG: bad chunk CRC");
}

bool PngWalker::Walk::place(const std::uint8_t* type, std::uint32_t length) {
  if (!have_header) {
    if (!is_type(type, "IHDR")) throw ReadError("PNG: IHDR is not first");
    if (length != 13) throw ReadError("PNG: bad IHDR length");
    return true;
  }
  const bool is_idat = is_type(type, "IDAT");
  if (in_idat && !is_idat) idat_done = true;
  in_idat = is_idat;
  const std::uint8_t colour = scan.header.colour_type;
  if (is_idat) {
    if (idat_done) throw ReadError("PNG: image data is not in one run");
    return true;
  }
  if (is_type(type, "IEND")) {
    if (length != 0) throw ReadError("PNG: bad IEND");
    if (!idat_done) throw ReadError("PNG: no image data");
    return true;
  }
  if (is_type(type, "PLTE")) {
    if (have_palette || idat_done) throw ReadError("PNG: misplaced PLTE");
    have_palette = true;
    return colour == 3;  // else only a suggestion
  }
  if (is_type(type, "IHDR")) throw ReadError("PNG: second IHDR");
  if ((type[0] & 0x20) == 0) throw ReadError("PNG: unknown critical chunk");
  if (is_type(type, "tRNS")) {
    // Only greyscale and palette pictures take transparency from tRNS.
    const bool keep = !have_trns && !idat_done && (colour == 0 || colour == 3);
    have_trns = true;
    return keep;
  }
  return false;
}

void PngWalker::Walk::walk_over(const std::uint8_t* type, std::uint32_t length) {
  std::optional<MetaChunk> meta;
  if (const Meta kind = meta_kind(type); kind != Meta::kNone) meta.emplace(kind, length, totals);
  for (std::uint32_t rest = length; rest > 0;) {
    const std::span<const std::uint8_t> piece = data_piece(rest);
    if (meta) meta->take(piece);
    rest -= static_cast<std::uint32_t>(piece.size());
  }
  std::uint8_t crc_bytes[4];
  check_crc(crc_bytes);
  if (meta) meta->finish(scan);
}

void PngWalker::Walk::recheck_image_data() {
  const std::uint64_t resume = offset;
  source.seek(first_idat);
  ImageDataCheck check(scan.header);
  for (std::uint64_t at = first_idat;;) {
    std::uint8_t header[8];
    if (read_up_to(source, header, 8) != 8) throw ReadError("PNG: truncated");
    const std::uint32_t size = read_be32(header);
    for (std::uint32_t rest = size; rest > 0;) {
      const std::span<const std::uint8_t> piece =
          source.next(std::min<std::size_t>(rest, kSourcePiece));
      if (piece.empty()) throw ReadError("PNG: truncated");
      check.data(piece);
      rest -= static_cast<std::uint32_t>(piece.size());
    }
    check.chunk_end();
    if (at == used.chunk) break;
    std::uint8_t crc_bytes[4];
    if (read_up_to(source, crc_bytes, 4) != 4) throw ReadError("PNG: truncated");
    at += 12 + std::uint64_t{size};
  }
  source.seek(resume);
}

bool PngWalker::Walk::advance() {
  ready_is_data = false;
  switch (phase) {
    case Phase::kSignature:
      ready = kSignature;
      phase = Phase::kChunks;
      return true;
    case Phase::kChunks:
      for (;;) {
        const std::uint64_t at = offset;
        const std::uint32_t size = chunk_header(held);
        const std::uint8_t* type = held + 4;
        if (!place(type, size)) {
          walk_over(type, size);
          continue;
        }
        idat = is_type(type, "IDAT");
        iend = is_type(type, "IEND");
        if (idat && first_idat == 0) first_idat = at;
        chunk_at = at;
        data_length = left = size;
        served = 0;
        ready = std::span<const std::uint8_t>(held, 8);
        phase = size > 0 ? Phase::kData : Phase::kCrc;
        return true;
      }
    case Phase::kData:
      if (!have_header) {  // IHDR: read whole and judged before it is handed on
        if (!read(held, 13)) throw ReadError("PNG: truncated");
        crc = crc32(crc, held, 13);
        scan.header = read_header(held);  // the pixel limit acts here
        have_header = true;
        ready = std::span<const std::uint8_t>(held, 13);
        left = 0;
      } else {
        ready = data_piece(left);
        left -= static_cast<std::uint32_t>(ready.size());
      }
      ready_is_data = true;
      if (left == 0) phase = Phase::kCrc;
      return true;
    case Phase::kCrc:
      check_crc(held);
      ready = std::span<const std::uint8_t>(held, 4);
      phase = iend ? Phase::kEnd : Phase::kChunks;
      return true;
    case Phase::kEnd:
      return false;
  }
  return false;
}

PngWalker::PngWalker(ByteSource& source) : walk_(std::make_unique<Walk>(source)) {}

PngWalker::~PngWalker() = default;

bool PngWalker::read_pixel_stream(std::uint8_t* out, std::size_t n) {
  Walk& w = *walk_;
  while (n > 0) {
    if (w.ready.empty()) {
      if (!w.advance()) return false;
      continue;
    }
    const std::size_t take = std::min(n, w.ready.size());
    std::memcpy(out, w.ready.data(), take);
    w.ready = w.ready.subspan(take);
    if (w.ready_is_data) w.served += static_cast<std::uint32_t>(take);
    out += take;
    n -= take;
  }
  return true;
}

void PngWalker::note_decoder_progress() {
  Walk& w = *walk_;
  if (w.idat) w.used = {w.chunk_at, w.data_length, w.served, true};
}

PngScan PngWalker::finish() {
  Walk& w = *walk_;
  if (w.used.any && w.used.data < w.used.length) w.recheck_image_data();
  w.ready = {};
  while (w.advance()) w.ready = {};
  return std::move(w.scan);
}

PngScan scan_png(std::span<const std::uint8_t> file) {
  MemorySource source(file);
  std::uint8_t signature[sizeof kSignature];
  if (read_up_to(source, signature, sizeof signature) != sizeof signature ||
      !std::equal(signature, signature + sizeof signature, kSignature)) {
    throw ReadError("PNG: bad signature");
  }
  return PngWalker(source).finish();
}

}  // namespace velomir
