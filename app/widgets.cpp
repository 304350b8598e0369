// widgets.cpp -- path names, fonts, padding and one-step widgets.
#include "widgets.hpp"

#include <sstream>
#include <vector>

namespace velomir {

std::string child_path(tcl::Interp& tk, const std::string& parent) {
  const std::string prefix = parent == "." ? ".w" : parent + ".w";
  // Past the number of children is where a free name is nearly always found
  // at the first try; below it lie only the gaps of windows closed meanwhile.
  for (std::size_t k = tk.call({"winfo", "children", parent}).elements().size() + 1;; ++k) {
    std::string name = prefix + std::to_string(k);
    if (!tk.call({"winfo", "exists", name}).as_bool()) return name;
  }
}

tcl::Obj font(std::string_view family, int size, std::string_view style) {
  std::vector<tcl::Obj> words{tcl::Obj(family), tcl::Obj(size)};
  std::istringstream in{std::string(style)};
  for (std::string w; in >> w;) words.emplace_back(w);
  return tcl::Obj::list(words);
}

tcl::Obj pads(int first, int second) { return tcl::Obj::list({first, second}); }

std::string packed(tcl::Interp& tk, std::string_view command, const std::string& parent,
                   const std::vector<tcl::Obj>& options, const std::vector<tcl::Obj>& pack) {
  const std::string w = child_path(tk, parent);
  std::vector<tcl::Obj> words{command, w};
  words.insert(words.end(), options.begin(), options.end());
  tk.call(words);
  std::vector<tcl::Obj> p{"pack", w};
  p.insert(p.end(), pack.begin(), pack.end());
  tk.call(p);
  return w;
}

}  // namespace velomir
