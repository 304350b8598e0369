// source.cpp -- reading a source in pieces, and the memory form.
#include "core/source.hpp"

#include <algorithm>
#include <cstring>

namespace velomir {

std::size_t read_up_to(ByteSource& source, std::uint8_t* out, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    // Asking only for what is still missing keeps the copy inside `out`: for n = 10, a first piece
    // of 6 bytes makes the second request 4.
    const std::span<const std::uint8_t> piece = source.next(n - done);
    if (piece.empty()) break;
    std::memcpy(out + done, piece.data(), piece.size());
    done += piece.size();
  }
  return done;
}

std::span<const std::uint8_t> MemorySource::next(std::size_t max) {
  const std::span<const std::uint8_t> piece =
      bytes_.subspan(at_, std::min(max, bytes_.size() - at_));
  at_ += piece.size();
  return piece;
}

void MemorySource::seek(std::uint64_t offset) {
  // Clamping before the narrowing cast keeps at_ within the size, so the subtraction in next()
  // cannot wrap.
  at_ = static_cast<std::size_t>(std::min<std::uint64_t>(offset, bytes_.size()));
}

}  // namespace velomir
