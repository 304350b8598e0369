// temp_dir.hpp -- file-system helpers for the tests: a private temporary
// folder removed at the end, whole-file reads and writes, and a folder
// listing taken with readdir, independent of the code under test.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/picture.hpp"

namespace velomir::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // path() / name as a string.
  std::string operator/(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

void write_bytes(const std::filesystem::path& path, const Bytes& bytes);
Bytes read_bytes(const std::filesystem::path& path);

// The entry names of `folder` in the order readdir gives them, without "."
// and "..".
std::vector<std::string> readdir_names(const std::string& folder);

// The names in `folder` (readdir order) that are accepted by `keep`.
template <typename Keep>
std::vector<std::string> readdir_names_if(const std::string& folder, Keep keep) {
  std::vector<std::string> out;
  for (const std::string& name : readdir_names(folder)) {
    if (keep(name)) out.push_back(name);
  }
  return out;
}

}  // namespace velomir::test
