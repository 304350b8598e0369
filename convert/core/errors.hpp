// errors.hpp -- the exceptions by which a file's conversion fails.
//
// Each names the stage that failed; the batch counts any of them as the
// file's failure and shows no text, so the messages are for developers only.
#pragma once

#include <stdexcept>
#include <string>

namespace velomir {

// The source could not be read, identified or decoded, or broke a reader
// limit (pixel count, profile or text size).
class ReadError : public std::runtime_error {
 public:
  explicit ReadError(const std::string& what) : std::runtime_error(what) {}
};

// libwebp refused the settings or the picture, or ran out of memory.
class EncodeError : public std::runtime_error {
 public:
  explicit EncodeError(const std::string& what) : std::runtime_error(what) {}
};

// The output folder or the output file could not be made.
class WriteError : public std::runtime_error {
 public:
  explicit WriteError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace velomir
