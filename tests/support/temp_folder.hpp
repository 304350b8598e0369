// temp_folder.hpp -- a fresh folder under /tmp for one test, removed with
// everything in it when its owner goes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace velomir::test {

class TempFolder {
 public:
  // Makes /tmp/velomir-<name>-XXXXXX; path() is empty if that failed.
  explicit TempFolder(const std::string& name) {
    std::string tmpl = "/tmp/velomir-" + name + "-XXXXXX";
    if (mkdtemp(tmpl.data()) != nullptr) path_ = tmpl;
  }
  // Whatever permissions a test left on what it made there: the owner gets
  // them all back first.  Links are left alone, never their targets.
  ~TempFolder() {
    if (path_.empty()) return;
    namespace fs = std::filesystem;
    std::error_code ec, ignored;
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (!it->is_symlink(ignored)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace velomir::test
