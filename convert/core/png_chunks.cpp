// png_chunks.cpp -- the PNG chunk scanner.
#include "core/png_chunks.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "core/errors.hpp"

namespace velomir {

namespace {

constexpr std::size_t kSignatureSize = 8;
constexpr std::size_t kChunkOverhead = 12;  // length, type, CRC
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

// CRC of the chunk type and data, computed in pieces that fit zlib's uInt.
std::uint32_t chunk_crc(const std::uint8_t* type_and_data, std::size_t size) {
  uLong crc = crc32(0L, Z_NULL, 0);
  while (size > 0) {
    const uInt piece = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
    crc = crc32(crc, type_and_data, piece);
    type_and_data += piece;
    size -= piece;
  }
  return static_cast<std::uint32_t>(crc);
}

// ---------------------------------------------------------------------------
// Inflating with a limit.

enum class Inflated { kComplete, kTooLarge, kDamaged };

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

// Inflates the zlib stream `in`, stopping as soon as more than `limit`
// bytes come out, so a bomb is never inflated in full.  Keeps the output in
// `*out` when `out` is not null; `*produced` gets the output size.
Inflated inflate_limited(std::span<const std::uint8_t> in, std::size_t limit, Bytes* out,
                         std::size_t* produced) {
  constexpr std::size_t kStep = 64 * 1024;
  std::uint8_t scratch[4096];
  InflateStream holder;
  z_stream* zs = holder.get();
  zs->next_in = const_cast<Bytef*>(in.data());  // zlib never writes it
  zs->avail_in = static_cast<uInt>(in.size());  // a chunk is below 2^31
  std::size_t total = 0;
  Inflated result = Inflated::kDamaged;
  for (;;) {
    std::size_t room = limit + 1 - total;  // one byte past the limit shows it
    std::uint8_t* dst = scratch;
    if (out != nullptr) {
      room = std::min(room, kStep);
      out->resize(total + room);
      dst = out->data() + total;
    } else {
      room = std::min(room, sizeof scratch);
    }
    zs->next_out = dst;
    zs->avail_out = static_cast<uInt>(room);
    const int rc = inflate(zs, Z_NO_FLUSH);
    total += room - zs->avail_out;
    if (total > limit) {
      result = Inflated::kTooLarge;
      break;
    }
    if (rc == Z_STREAM_END) {
      result = Inflated::kComplete;
      break;
    }
    if (rc == Z_MEM_ERROR) throw ReadError("out of memory inflating a chunk");
    if (rc != Z_OK) break;  // data error, or the stream ends too soon
  }
  if (out != nullptr) out->resize(result == Inflated::kComplete ? total : 0);
  *produced = total;
  return result;
}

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

PngHeader read_header(std::span<const std::uint8_t> data) {
  if (data.size() != 13) throw ReadError("PNG: bad IHDR length");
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
// Metadata chunks.

// Position of the NUL that ends a keyword of 0 to 79 bytes, or npos.
std::size_t keyword_end(std::span<const std::uint8_t> data) {
  const std::size_t n = std::min(data.size(), kMaxKeyword + 1);
  const auto it = std::find(data.begin(), data.begin() + n, 0);
  if (it == data.begin() + n) return std::string_view::npos;
  return static_cast<std::size_t>(it - data.begin());
}

// The position of the next NUL at or after `from`, or npos.
std::size_t next_nul(std::span<const std::uint8_t> data, std::size_t from) {
  const auto it = std::find(data.begin() + from, data.end(), 0);
  if (it == data.end()) return std::string_view::npos;
  return static_cast<std::size_t>(it - data.begin());
}

void read_iccp(std::span<const std::uint8_t> data, PngScan& scan) {
  const std::size_t name_end = keyword_end(data);
  if (name_end == std::string_view::npos || name_end + 2 > data.size()) {
    throw ReadError("PNG: broken iCCP chunk");
  }
  if (data[name_end + 1] != 0) throw ReadError("PNG: unknown iCCP compression");
  Bytes profile;
  std::size_t size = 0;
  switch (inflate_limited(data.subspan(name_end + 2), kMaxInflatedChunk, &profile, &size)) {
    case Inflated::kTooLarge:
      throw ReadError("PNG: ICC profile too large");
    case Inflated::kDamaged:
      scan.icc_profile.emplace();  // the entry stays, without a value
      return;
    case Inflated::kComplete:
      scan.icc_profile = std::move(profile);
      return;
  }
}

void read_exif(std::span<const std::uint8_t> data, PngScan& scan) {
  Bytes block(std::begin(kExifHeader), std::end(kExifHeader));
  block.insert(block.end(), data.begin(), data.end());
  scan.exif = std::move(block);
}

// The size of compressed text `z` (method byte `method` first), counted
// against the limits.
std::size_t compressed_text_size(std::uint8_t method, std::span<const std::uint8_t> z) {
  if (method != 0) throw ReadError("PNG: unknown text compression");
  std::size_t size = 0;
  switch (inflate_limited(z, kMaxInflatedChunk, nullptr, &size)) {
    case Inflated::kTooLarge:
      throw ReadError("PNG: compressed text too large");
    case Inflated::kDamaged:
      return 0;  // damaged text is taken as empty
    case Inflated::kComplete:
      break;
  }
  return size;
}

// The size of the text of a tEXt, zTXt or iTXt chunk; a tEXt chunk with
// the keyword "exif" also gives the EXIF block.
std::size_t read_text(const std::uint8_t* type, std::span<const std::uint8_t> data, PngScan& scan) {
  const std::size_t key_end = keyword_end(data);
  if (key_end == std::string_view::npos) return 0;  // fields not separable
  if (is_type(type, "tEXt")) {
    const auto text = data.subspan(key_end + 1);
    const std::string_view keyword(reinterpret_cast<const char*>(data.data()), key_end);
    if (keyword == "exif") scan.exif = Bytes(text.begin(), text.end());
    return text.size();
  }
  if (is_type(type, "zTXt")) {
    if (key_end + 2 > data.size()) return 0;
    return compressed_text_size(data[key_end + 1], data.subspan(key_end + 2));
  }
  // iTXt: keyword, flag, method, language tag, translated keyword, text.
  if (key_end + 3 > data.size()) return 0;
  const std::uint8_t flag = data[key_end + 1];
  const std::uint8_t method = data[key_end + 2];
  const std::size_t language_end = next_nul(data, key_end + 3);
  if (language_end == std::string_view::npos) return 0;
  const std::size_t translated_end = next_nul(data, language_end + 1);
  if (translated_end == std::string_view::npos) return 0;
  const auto text = data.subspan(translated_end + 1);
  if (flag == 0) return text.size();
  if (flag != 1) return 0;
  return compressed_text_size(method, text);
}

// ---------------------------------------------------------------------------
// The walk over the chunks.

// What the walk has seen so far.
struct ScanState {
  PngScan scan;
  bool have_header = false;
  bool have_palette = false;
  bool have_trns = false;
  bool in_idat = false;
  bool idat_done = false;  // a run of IDAT chunks has ended
  bool have_end = false;
  std::uint64_t text_total = 0;
};

// Judges one chunk after IHDR; `whole` is where it lies in the file.
void take_chunk(const std::uint8_t* type, std::span<const std::uint8_t> data,
                const ChunkSpan& whole, ScanState& st) {
  const bool is_idat = is_type(type, "IDAT");
  if (st.in_idat && !is_idat) st.idat_done = true;
  st.in_idat = is_idat;
  const std::uint8_t colour = st.scan.header.colour_type;
  if (is_idat) {
    if (st.idat_done) throw ReadError("PNG: image data is not in one run");
    st.scan.pixel_chunks.push_back(whole);
  } else if (is_type(type, "IEND")) {
    if (!data.empty()) throw ReadError("PNG: bad IEND");
    if (!st.idat_done) throw ReadError("PNG: no image data");
    st.scan.pixel_chunks.push_back(whole);
    st.have_end = true;
  } else if (is_type(type, "PLTE")) {
    if (st.have_palette || st.idat_done) throw ReadError("PNG: misplaced PLTE");
    st.have_palette = true;
    if (colour == 3) st.scan.pixel_chunks.push_back(whole);  // else only a suggestion
  } else if (is_type(type, "IHDR")) {
    throw ReadError("PNG: second IHDR");
  } else if ((type[0] & 0x20) == 0) {
    throw ReadError("PNG: unknown critical chunk");
  } else if (is_type(type, "tRNS")) {
    // Only greyscale and palette pictures take transparency from tRNS.
    if (!st.have_trns && !st.idat_done && (colour == 0 || colour == 3)) {
      st.scan.pixel_chunks.push_back(whole);
    }
    st.have_trns = true;
  } else if (is_type(type, "iCCP")) {
    read_iccp(data, st.scan);
  } else if (is_type(type, "eXIf")) {
    read_exif(data, st.scan);
  } else if (is_type(type, "tEXt") || is_type(type, "zTXt") || is_type(type, "iTXt")) {
    st.text_total += read_text(type, data, st.scan);
    if (st.text_total > kMaxTextTotal) throw ReadError("PNG: too much text");
  }
}

}  // namespace

PngScan scan_png(std::span<const std::uint8_t> file) {
  static constexpr std::uint8_t kSignature[kSignatureSize] = {0x89, 'P',  'N',  'G',
                                                              0x0D, 0x0A, 0x1A, 0x0A};
  if (file.size() < kSignatureSize ||
      !std::equal(kSignature, kSignature + kSignatureSize, file.begin())) {
    throw ReadError("PNG: bad signature");
  }
  ScanState st;
  std::size_t pos = kSignatureSize;
  while (!st.have_end) {
    if (file.size() - pos < kChunkOverhead) throw ReadError("PNG: truncated");
    const std::uint32_t length = read_be32(&file[pos]);
    if (length > kMaxChunkLength) throw ReadError("PNG: bad chunk length");
    if (file.size() - pos - kChunkOverhead < length) throw ReadError("PNG: truncated");
    const std::uint8_t* type = &file[pos + 4];
    if (!std::all_of(type, type + 4, is_letter)) throw ReadError("PNG: bad chunk type");
    if (chunk_crc(type, 4 + std::size_t{length}) != read_be32(type + 4 + length)) {
      throw ReadError("PNG: bad chunk CRC");
    }
    const std::span<const std::uint8_t> data = file.subspan(pos + 8, length);
    const ChunkSpan whole{pos, kChunkOverhead + length};
    pos += whole.size;
    if (st.have_header) {
      take_chunk(type, data, whole, st);
    } else {
      if (!is_type(type, "IHDR")) throw ReadError("PNG: IHDR is not first");
      st.scan.header = read_header(data);  // the pixel limit acts here
      st.have_header = true;
      st.scan.pixel_chunks.push_back(whole);
    }
  }
  return std::move(st.scan);
}

void keep_pixel_chunks(Bytes& file, const PngScan& scan) {
  std::size_t end = kSignatureSize;
  for (const ChunkSpan& chunk : scan.pixel_chunks) {
    // Kept chunks keep their order and only move towards the start.
    std::memmove(file.data() + end, file.data() + chunk.offset, chunk.size);
    end += chunk.size;
  }
  file.resize(end);
}

}  // namespace velomir
