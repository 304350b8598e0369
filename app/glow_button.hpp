// glow_button.hpp -- the program's flat push button that lights up under the
// pointer.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "constants.hpp"
#include "tcl.hpp"

namespace velomir {

// A further option of a GlowButton: a Tk button option ("-font", "-padx",
// ...) with its value, or "hover" for the hover colour.
using ButtonOption = std::pair<std::string, tcl::Obj>;

// A Tk `button` (class "Button") with no border, a hand cursor, a base colour
// and a hover colour.  Both colours are fixed when it is made: entering shows
// `hover`, leaving shows `base`, whatever the background was set to between.
class GlowButton {
 public:
  // Creates the button in `master` (not placed; the caller packs it).
  // `command` is the Tk -command script, `bg` the base colour, `fg` the text
  // colour.  `options` may hold "hover" (else BLUE), which never reaches Tk,
  // and any Tk button option except those the button sets itself
  // (-activebackground, -activeforeground, -relief, -bd, -cursor, and -text,
  // -command, -bg, -fg, which the arguments give): naming one throws
  // tcl::Error before any button is made.  -font, -padx and -pady given there
  // replace the defaults ("Segoe UI" 10 bold, 18, 11).  A Tk error while
  // creating the button (an option or colour Tk refuses) throws tcl::Error.
  GlowButton(tcl::Interp& tk, const std::string& master, const std::string& text, const tcl::Obj& command,
             std::string_view bg = CYAN, std::string_view fg = "white", std::vector<ButtonOption> options = {});

  const std::string& path() const { return path_; }
  const std::string& base() const { return base_; }
  const std::string& hover() const { return hover_; }

 private:
  std::string path_;
  std::string base_;
  std::string hover_;
};

}  // namespace velomir
