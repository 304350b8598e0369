// files.hpp -- whole-file reads and writes of a conversion, and the output
// folder.
//
// A source is read into memory in one read and closed at once, so decoding
// works from memory.  An output is written beside its final name and
// renamed over it, so no half-written file ever carries that name and an
// existing file survives every failed save.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velomir {

// The whole content of the regular file `path` (a link to one counts).
// Throws ReadError when it cannot be opened or read, or is not a regular
// file.
std::vector<std::uint8_t> read_file_bytes(const std::filesystem::path& path);

// Writes `bytes` to `dst`, replacing any file of that name: first to a
// new, uniquely named temporary file in dst's folder (one write, then
// closed with errors checked), then renamed over `dst`.  On any failure
// the temporary file is removed, `dst` is left as it was, and WriteError
// is thrown.
void write_file_replacing(const std::filesystem::path& dst, const std::vector<std::uint8_t>& bytes);

// Creates the folder `folder` (a name text) with all missing parents; an
// existing folder is no error.  Throws WriteError when it cannot be made,
// also when the path, or one of its parents, names something that is not a
// folder.
void create_folders(const std::string& folder);

}  // namespace velomir
