// dialog_test.hpp -- what the tests of the secondary windows share: finding
// a window's parts by their packing.
#pragma once

#include <string>
#include <vector>

#include "gui_test.hpp"

namespace velomir::test {

class DialogTest : public GuiTest {
 protected:
  // The most recently made toplevel under the main window ("" when none).
  std::string newest_toplevel() {
    std::string last;
    for (const tcl::Obj& c : tk({"winfo", "children", "."}).elements()) {
      if (tk({"winfo", "class", c}).str() == "Toplevel") last = c.str();
    }
    return last;
  }
  // The widgets packed into `w`, in packing order.
  std::vector<std::string> slaves(const std::string& w) {
    std::vector<std::string> out;
    for (const tcl::Obj& s : tk({"pack", "slaves", w}).elements()) out.push_back(s.str());
    return out;
  }
  // One option of `w`'s packing ("<none>" when pack does not list it).
  std::string pack_opt(const std::string& w, const std::string& opt) {
    const std::vector<tcl::Obj> info = tk({"pack", "info", w}).elements();
    for (std::size_t i = 0; i + 1 < info.size(); i += 2) {
      if (info[i].str() == opt) return info[i + 1].str();
    }
    return "<none>";
  }
};

}  // namespace velomir::test
