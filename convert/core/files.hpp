// files.hpp -- the files of a conversion: the source read in pieces, the
// output written beside its final name and put in place in one step, and the
// output folder.
//
// A source is opened without waiting and read no further than its reader
// asks.  An output goes to a temporary file in the output folder that gets
// the output name only once it is complete, so no half-written file ever
// carries that name and an existing file survives every failed save.  On
// Linux the temporary file has no name at all until then (O_TMPFILE): the
// system removes it with the process, however the process ends.  Where it
// needs a name (a file system without O_TMPFILE, and on Windows), the name is
// removed on every failure and by abandon_pending_outputs() on the way out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/source.hpp"

namespace velomir {

// A regular file, read in pieces of at most kSourcePiece bytes, each
// exactly as many as asked for (fewer only at the end of the file).
class FileSource final : public ByteSource {
 public:
  // Opens `path` (a link to a regular file counts) without ever waiting: a
  // FIFO, socket, device or folder in its place, directly or through a
  // link, fails at once.  Throws ReadError when it cannot be opened or is
  // not a regular file.
  explicit FileSource(const std::filesystem::path& path);
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  std::span<const std::uint8_t> next(std::size_t max) override;
  void seek(std::uint64_t offset) override;

 private:
  std::filesystem::path path_;  // for the messages
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
  std::unique_ptr<std::uint8_t[]> block_;
};

// The whole content of the regular file `path`, read as FileSource reads
// it.  Throws ReadError as FileSource does.
std::vector<std::uint8_t> read_file_bytes(const std::filesystem::path& path);

// An output file being written: a temporary file in the output folder until
// commit() gives it the output name, replacing any file of that name.  An
// existing file's permission bits (Linux) carry over to its replacement; a
// new file gets the process's default.  Every member throws WriteError on
// failure, after which the output name is left as it was.
class OutputFile {
 public:
  // Makes the temporary file in dst's folder.
  explicit OutputFile(const std::filesystem::path& dst);
  // Removes the temporary file unless it was committed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Appends `bytes` to the temporary file.
  void write(const std::vector<std::uint8_t>& bytes);
  // Gives the complete temporary file the output name.  Refused once
  // abandon_pending_outputs() has run.
  void commit();

  struct State;  // the platform's record of the output (files.cpp)

 private:
  std::unique_ptr<State> state_;
};

// Writes `bytes` to `dst`, replacing any file of that name, through an
// OutputFile: on any failure `dst` is left as it was, no temporary file
// stays, and WriteError is thrown.
void write_file_replacing(const std::filesystem::path& dst, const std::vector<std::uint8_t>& bytes);

// For the way out of the process, which ends at once while a save may be
// under way on another thread: removes every temporary file that still has
// a name, and makes every later commit fail.  A commit that has begun
// finishes first, so an output name never ends up without a complete file
// once it had one.
void abandon_pending_outputs();

// Creates the folder `folder` (a name text) with all missing parents; an
// existing folder is no error.  Throws WriteError when it cannot be made,
// also when the path, or one of its parents, names something that is not a
// folder.
void create_folders(const std::string& folder);

}  // namespace velomir
