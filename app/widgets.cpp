// widgets.cpp -- path names and fonts.
#include "widgets.hpp"

#include <atomic>
#include <sstream>
#include <vector>

namespace velomir {

std::string child_path(const std::string& parent) {
  static std::atomic<unsigned> counter{0};
  std::string name = "w" + std::to_string(++counter);
  return parent == "." ? "." + name : parent + "." + name;
}

tcl::Obj font(std::string_view family, int size, std::string_view style) {
  std::vector<tcl::Obj> words{tcl::Obj(family), tcl::Obj(size)};
  std::istringstream in{std::string(style)};
  for (std::string w; in >> w;) words.emplace_back(w);
  return tcl::Obj::list(words);
}

}  // namespace velomir
