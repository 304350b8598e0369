// picture.cpp -- identifies a source by its content and hands it to the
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
bool begins_with(const Bytes& file, const std::uint8_t (&magic)[N]) {
  return file.size() >= N && std::equal(magic, magic + N, file.begin());
}

}  // namespace

bool within_pixel_limit(std::uint32_t width, std::uint32_t height) {
  // Both factors are below 2^32, so the product cannot overflow.
  return std::max<std::uint64_t>(1, width) * std::max<std::uint64_t>(1, height) <= kMaxPixels;
}

Picture decode_picture(Bytes&& file) {
  if (begins_with(file, kPngSignature)) return decode_png(std::move(file));
  if (begins_with(file, kJpegStart)) return decode_jpeg(std::move(file));
  throw ReadError("not a recognised picture");
}

Picture read_picture(const std::filesystem::path& path) {
  return decode_picture(read_file_bytes(path));
}

}  // namespace velomir
