// png_reader_target.cpp -- fuzz target for the picture reader: any file
// content either decodes to a whole, consistent picture or fails with
// ReadError, and no single allocation on the way is larger than the file's
// header and the reader limits allow.
//
// The bytes go in through decode_picture, the reader's from-memory entry,
// which reads them as read_picture reads a file, so the PNG chunk walker,
// libspng's pixel decoding and the identification by content (PNG, JPEG,
// anything else) are all reached.  Small pictures are also encoded, as the
// batch does next, with their profile and EXIF block, so that odd metadata
// meets the WebP container too.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "core/errors.hpp"
#include "core/picture.hpp"
#include "core/png_chunks.hpp"
#include "core/webp_writer.hpp"
#include "fuzz_check.hpp"

// The sanitizers' allocation hooks; absent (null) in a build without one.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             std::size_t),
                                                         void (*free_hook)(const volatile void*))
    __attribute__((weak));

namespace {

using velomir::Bytes;

// ---- The largest single allocation while one input is decoded -----------

std::atomic<bool> measuring{false};
std::atomic<std::size_t> largest{0};

void on_malloc(const volatile void*, std::size_t size) {
  if (!measuring.load(std::memory_order_relaxed)) return;
  std::size_t seen = largest.load(std::memory_order_relaxed);
  while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
  }
}

void on_free(const volatile void*) {}

bool install_hooks() {
  return __sanitizer_install_malloc_and_free_hooks != nullptr &&
         __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
}

std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

// What one allocation may take while a PNG file is read: the decoded
// picture (at most four bytes a pixel), a row of the widest sample format
// (eight bytes a pixel and the filter byte), a copy of the file's bytes (an
// EXIF block, with a vector's growth), or one inflated chunk at its limit
// with a vector's growth; plus a fixed allowance for the libraries' own
// state.  The picture size counts only
// from a header within the pixel limit.  Other content (JPEG, which libjpeg
// sizes by its own header) is left to libFuzzer's -malloc_limit_mb.
std::size_t allowed_allocation(const std::uint8_t* data, std::size_t size) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (size < 8 || !std::equal(kSignature, kSignature + 8, data)) return SIZE_MAX;
  std::uint64_t allowed = std::max<std::uint64_t>(2 * std::uint64_t{size},
                                                  2 * (velomir::kMaxInflatedChunk + 64 * 1024));
  static constexpr std::uint8_t kIhdr[8] = {0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  if (size >= 8 + 8 + 13 && std::equal(kIhdr, kIhdr + 8, data + 8)) {
    const std::uint64_t w = be32(data + 16), h = be32(data + 20);
    if (velomir::within_pixel_limit(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h))) {
      allowed = std::max(allowed, 4 * w * h);
      allowed = std::max(allowed, 8 * w + 1);
    }
  }
  return static_cast<std::size_t>(allowed + (1u << 20));
}

// The promises a decoded picture keeps.
void check_picture(const velomir::Picture& pic, std::size_t file_size) {
  FUZZ_CHECK(pic.width > 0 && pic.height > 0);
  FUZZ_CHECK(velomir::within_pixel_limit(static_cast<std::uint32_t>(pic.width),
                                         static_cast<std::uint32_t>(pic.height)));
  FUZZ_CHECK(pic.channels == 3 || pic.channels == 4);
  FUZZ_CHECK(pic.pixels.size() ==
             std::size_t(pic.width) * std::size_t(pic.height) * std::size_t(pic.channels));
  if (pic.icc_profile) FUZZ_CHECK(pic.icc_profile->size() <= velomir::kMaxInflatedChunk);
  // The EXIF block is a copy out of the file, with at most the six-byte
  // "Exif\0\0" put in front.
  if (pic.exif) FUZZ_CHECK(pic.exif->size() <= file_size + 6);
}

// Encodes a small picture as the batch would, with its metadata; the
// writer either gives a RIFF/WEBP file or fails with EncodeError.
void encode_small(velomir::Picture&& pic, bool lossless) {
  if (std::size_t(pic.width) * std::size_t(pic.height) > 256) return;
  velomir::EncodeSettings settings;
  settings.lossless = lossless;
  settings.quality = 85;
  settings.icc = velomir::icc_for_encoder(pic.icc_profile);
  settings.exif = velomir::exif_for_encoder(pic.exif);
  try {
    const Bytes webp = velomir::encode_webp(std::move(pic), settings);
    FUZZ_CHECK(webp.size() >= 12);
    FUZZ_CHECK(webp[0] == 'R' && webp[1] == 'I' && webp[2] == 'F' && webp[3] == 'F');
    FUZZ_CHECK(webp[8] == 'W' && webp[9] == 'E' && webp[10] == 'B' && webp[11] == 'P');
  } catch (const velomir::EncodeError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  install_hooks();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t allowed = allowed_allocation(data, size);
  Bytes file(data, data + size);
  largest.store(0, std::memory_order_relaxed);
  measuring.store(true, std::memory_order_relaxed);
  bool decoded = false;
  velomir::Picture pic;
  try {
    pic = velomir::decode_picture(std::move(file));
    decoded = true;
  } catch (const velomir::ReadError&) {
    // The one way a file may fail.
  }
  measuring.store(false, std::memory_order_relaxed);
  if (largest.load() > allowed) {
    std::fprintf(stderr, "allocation of %zu bytes; this input allows %zu\n", largest.load(), allowed);
  }
  FUZZ_CHECK(largest.load() <= allowed);
  if (decoded) {
    check_picture(pic, size);
    encode_small(std::move(pic), size % 2 == 0);
  }
  return 0;
}
