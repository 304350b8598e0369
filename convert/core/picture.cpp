// picture.cpp -- identifies a source by its first bytes and hands it to the
// reader for its format.
#include "core/picture.hpp"

#include <algorithm>

#include "core/errors.hpp"
#include "core/files.hpp"
#include "core/jpeg_reader.hpp"
#include "core/png_reader.hpp"

namespace velomir {

namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::uint8_t kJpegStart[3] = {0xFF, 0xD8, 0xFF};

template <std::size_t N>
bool begins_with(std::span<const std::uint8_t> head, const std::uint8_t (&magic)[N]) {
  return head.size() >= N && std::equal(magic, magic + N, head.begin());
}

// Reads as much as identifies the format, and nothing more of a file that is
// neither format.
Picture decode_source(ByteSource& source) {
  std::uint8_t bytes[sizeof kPngSignature];
  const std::span<const std::uint8_t> head(bytes, read_up_to(source, bytes, sizeof bytes));
  if (begins_with(head, kPngSignature)) return decode_png(source);
  if (begins_with(head, kJpegStart)) return decode_jpeg(source, head);
  throw ReadError("not a recognised picture");
}

}  // namespace

bool within_pixel_limit(std::uint32_t width, std::uint32_t height) {
  // Both factors are below 2^32, so the product cannot overflow.
  return std::max<std::uint64_t>(1, width) * std::max<std::uint64_t>(1, height) <= kMaxPixels;
}

Picture decode_picture(Bytes&& file) {
  const Bytes bytes = std::move(file);  // freed on the way out
  MemorySource source(bytes);
  return decode_source(source);
}

Picture read_picture(const std::filesystem::path& path) {
  FileSource source(path);
  return decode_source(source);
}

}  // namespace velomir
