// source.hpp -- a picture file's bytes as the readers take them: front to
// back, in pieces.  The file form is FileSource (files.hpp); the memory form
// is here.
//
// The readers ask for no more than they need next, and a source reads no
// more than it is asked for: a file's size costs no memory, and bytes after
// the end of a picture are never read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace velomir {

// The most a reader asks of a source at once (a file form reads no more).
inline constexpr std::size_t kSourcePiece = 64 * 1024;

// Bytes read front to back.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The next bytes: at least one and at most `max` (which is above 0), or
  // none once the source has ended.  The piece stays valid until the next
  // call.  Throws ReadError when reading fails.
  virtual std::span<const std::uint8_t> next(std::size_t max) = 0;
  // Goes back (or on) to byte `offset` of the source, counted from its
  // first byte; the next piece starts there.  Throws ReadError when it
  // cannot.
  virtual void seek(std::uint64_t offset) = 0;
};

// Copies the next `n` bytes of `source` to `out`, and returns how many it
// copied: fewer than `n` only when the source ended first.
std::size_t read_up_to(ByteSource& source, std::uint8_t* out, std::size_t n);

// Bytes held in memory by the caller, which keeps them alive.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::span<const std::uint8_t> next(std::size_t max) override;
  void seek(std::uint64_t offset) override;

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

}  // namespace velomir
