// png_mutator.cpp -- a PNG-aware mutator for the reader's fuzz target
// (libFuzzer builds only).
//
// The scanner refuses any chunk whose CRC is wrong and libspng any zlib
// stream that is damaged, so plain byte mutations almost never get past
// them.  Besides plain mutations this mutator therefore rewrites the CRCs
// after mutating, mutates the inflated content of a compressed payload
// (the image data, an ICC profile, compressed text) and deflates it again,
// and moves whole chunks around.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kSignature = 8;
constexpr std::size_t kMaxRaw = 1 << 20;  // inflated content a mutation works on

struct Chunk {
  std::size_t offset = 0;  // of the length field
  std::uint32_t length = 0;
};

std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

void put_be32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

bool is_png(const std::uint8_t* data, std::size_t size) {
  static constexpr std::uint8_t kSig[kSignature] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  return size >= kSignature && std::equal(kSig, kSig + kSignature, data);
}

// The chunks that lie whole in the file, up to the first one that does not.
std::vector<Chunk> chunks_of(const std::uint8_t* data, std::size_t size) {
  std::vector<Chunk> out;
  std::size_t pos = kSignature;
  while (size - pos >= 12) {
    const std::uint32_t length = be32(data + pos);
    if (length > size - pos - 12) break;
    out.push_back({pos, length});
    pos += 12 + std::size_t{length};
  }
  return out;
}

bool type_is(const std::uint8_t* data, const Chunk& c, const char* type) {
  return std::memcmp(data + c.offset + 4, type, 4) == 0;
}

void fix_crcs(std::uint8_t* data, std::size_t size) {
  for (const Chunk& c : chunks_of(data, size)) {
    const std::uint8_t* type = data + c.offset + 4;
    const auto crc = static_cast<std::uint32_t>(crc32(0, type, 4 + c.length));
    put_be32(data + c.offset + 8 + c.length, crc);
  }
}

Bytes make_chunk(const char* type, const Bytes& payload) {
  Bytes c(12 + payload.size());
  put_be32(c.data(), static_cast<std::uint32_t>(payload.size()));
  std::memcpy(c.data() + 4, type, 4);
  std::copy(payload.begin(), payload.end(), c.begin() + 8);
  put_be32(c.data() + 8 + payload.size(),
           static_cast<std::uint32_t>(crc32(0, c.data() + 4, static_cast<uInt>(4 + payload.size()))));
  return c;
}

// Inflates `z` up to kMaxRaw bytes; false when the stream is not whole.
bool inflate_all(const std::uint8_t* z, std::size_t size, Bytes& raw) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return false;
  raw.resize(kMaxRaw);
  zs.next_in = const_cast<Bytef*>(z);
  zs.avail_in = static_cast<uInt>(size);
  zs.next_out = raw.data();
  zs.avail_out = static_cast<uInt>(raw.size());
  const int rc = inflate(&zs, Z_FINISH);
  raw.resize(zs.total_out);
  inflateEnd(&zs);
  return rc == Z_STREAM_END;
}

Bytes deflate_all(const Bytes& raw, int level) {
  uLongf len = compressBound(raw.size());
  Bytes z(len);
  if (compress2(z.data(), &len, raw.data(), raw.size(), level) != Z_OK) return {};
  z.resize(len);
  return z;
}

// Mutates inflated content in place, letting it grow to twice its size.
void mutate_raw(Bytes& raw) {
  if (raw.empty()) raw.push_back(0);  // libFuzzer mutates no empty input
  const std::size_t used = raw.size();
  raw.resize(std::min(kMaxRaw, used * 2 + 64));
  raw.resize(LLVMFuzzerMutate(raw.data(), std::min(used, raw.size()), raw.size()));
}

// Where a chunk's compressed payload starts, or 0 when it has none.
std::size_t zlib_start(const std::uint8_t* data, const Chunk& c) {
  const std::uint8_t* p = data + c.offset + 8;
  const std::uint8_t* end = p + c.length;
  const std::uint8_t* nul = std::find(p, end, 0);
  if (nul == end) return 0;
  if (type_is(data, c, "iCCP") || type_is(data, c, "zTXt")) {
    return nul + 2 <= end ? static_cast<std::size_t>(nul + 2 - data) : 0;
  }
  if (type_is(data, c, "iTXt")) {
    if (nul + 3 > end || nul[1] != 1) return 0;
    const std::uint8_t* lang = std::find(nul + 3, end, 0);
    if (lang == end) return 0;
    const std::uint8_t* translated = std::find(lang + 1, end, 0);
    return translated == end ? 0 : static_cast<std::size_t>(translated + 1 - data);
  }
  return 0;
}

// Mutates the inflated content of the image data or of one compressed
// metadata chunk; returns the new size, or 0 when no such payload could be
// rewritten within max_size.
std::size_t mutate_compressed(std::uint8_t* data, std::size_t size, std::size_t max_size,
                              std::minstd_rand& rng) {
  const std::vector<Chunk> chunks = chunks_of(data, size);
  std::vector<std::size_t> candidates;  // indices; the first IDAT stands for the run
  bool idat_seen = false;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    if (type_is(data, chunks[i], "IDAT")) {
      if (!idat_seen) candidates.push_back(i);
      idat_seen = true;
    } else if (zlib_start(data, chunks[i]) != 0) {
      candidates.push_back(i);
    }
  }
  if (candidates.empty()) return 0;
  const std::size_t pick = candidates[rng() % candidates.size()];
  const Chunk& c = chunks[pick];
  const int level = static_cast<int>(rng() % 10);

  Bytes out(data, data + c.offset);
  Bytes raw;
  if (type_is(data, c, "IDAT")) {
    Bytes z;
    std::size_t last = pick;
    for (std::size_t i = pick; i < chunks.size() && type_is(data, chunks[i], "IDAT"); ++i) {
      z.insert(z.end(), data + chunks[i].offset + 8, data + chunks[i].offset + 8 + chunks[i].length);
      last = i;
    }
    if (!inflate_all(z.data(), z.size(), raw)) return 0;
    mutate_raw(raw);
    const Bytes idat = make_chunk("IDAT", deflate_all(raw, level));
    out.insert(out.end(), idat.begin(), idat.end());
    const std::size_t after = chunks[last].offset + 12 + chunks[last].length;
    out.insert(out.end(), data + after, data + size);
  } else {
    const std::size_t start = zlib_start(data, c);
    const std::size_t end = c.offset + 8 + c.length;
    if (!inflate_all(data + start, end - start, raw)) return 0;
    mutate_raw(raw);
    Bytes payload(data + c.offset + 8, data + start);
    const Bytes z = deflate_all(raw, level);
    payload.insert(payload.end(), z.begin(), z.end());
    char type[5] = {};
    std::memcpy(type, data + c.offset + 4, 4);
    const Bytes chunk = make_chunk(type, payload);
    out.insert(out.end(), chunk.begin(), chunk.end());
    out.insert(out.end(), data + end + 4, data + size);
  }
  if (out.size() > max_size) return 0;
  std::copy(out.begin(), out.end(), data);
  return out.size();
}

// Removes, doubles or moves one whole chunk (never the signature).
std::size_t mutate_chunk_order(std::uint8_t* data, std::size_t size, std::size_t max_size,
                               std::minstd_rand& rng) {
  const std::vector<Chunk> chunks = chunks_of(data, size);
  if (chunks.empty()) return 0;
  const Chunk& c = chunks[rng() % chunks.size()];
  const Bytes whole(data + c.offset, data + c.offset + 12 + c.length);
  Bytes rest(data, data + c.offset);
  rest.insert(rest.end(), data + c.offset + whole.size(), data + size);
  Bytes out;
  switch (rng() % 3) {
    case 0:  // remove
      out = rest;
      break;
    case 1:  // double in place
      out.assign(data, data + c.offset + whole.size());
      out.insert(out.end(), whole.begin(), whole.end());
      out.insert(out.end(), data + c.offset + whole.size(), data + size);
      break;
    default: {  // move to another chunk boundary
      const std::vector<Chunk> left = chunks_of(rest.data(), rest.size());
      std::size_t at = rest.size();
      if (!left.empty()) at = left[rng() % left.size()].offset;
      out.assign(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(at));
      out.insert(out.end(), whole.begin(), whole.end());
      out.insert(out.end(), rest.begin() + static_cast<std::ptrdiff_t>(at), rest.end());
      break;
    }
  }
  if (out.size() > max_size || out.empty()) return 0;
  std::copy(out.begin(), out.end(), data);
  return out.size();
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned int seed) {
  std::minstd_rand rng(seed);
  const unsigned way = rng() % 8;
  if (is_png(data, size) && way >= 2) {
    std::size_t n = 0;
    if (way <= 4) {
      n = mutate_compressed(data, size, max_size, rng);
    } else if (way == 5) {
      n = mutate_chunk_order(data, size, max_size, rng);
    }
    if (n == 0) n = LLVMFuzzerMutate(data, size, max_size);
    if (is_png(data, n)) fix_crcs(data, n);
    return n;
  }
  // Plain mutations, CRCs as they fall: the scanner's own checks need inputs
  // too.
  return LLVMFuzzerMutate(data, size, max_size);
}
