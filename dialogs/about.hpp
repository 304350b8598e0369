// about.hpp -- the about window's sections and how they fold.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "../app/tcl.hpp"

namespace velomir {

// One section of the about window: the caption of its button (after the
// arrow), the button's colour (also the border of the section's text) and
// the text itself.
struct AboutSection {
  std::string_view title;
  std::string_view col;
  std::string_view txt;
};

// The five sections, in the order their buttons are shown.
extern const std::array<AboutSection, 5> kAboutData;

// The folding state of one about window.  `body` is the frame showing the
// open section's text and `idx` that section's index; both are empty while
// every section is closed.  At most one body exists at a time.
struct AboutState {
  std::string host;  // the frame that holds the buttons and the open body
  std::optional<std::string> body;
  std::optional<std::size_t> idx;
};

// A click on the button `b` of section `i` (an index into kAboutData):
// destroys the open body, if any; unless that body was section `i`'s own,
// builds section `i`'s body in `state.host` directly below `b` and records
// it.  The buttons themselves never change.
void toggle(tcl::Interp& tk, AboutState& state, std::size_t i, const std::string& b);

}  // namespace velomir
