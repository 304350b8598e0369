// themes.hpp -- the appearance window's colour themes.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "../app/tcl.hpp"

namespace velomir {

class App;

// One light colour theme.
struct Theme {
  std::string_view name;    // shown in the theme's row
  std::string_view bg;      // the main window's background; the row's own
  std::string_view panel;   // every frame and label
  std::string_view accent;  // every button; the row's border
};

// The five themes, in the order the appearance window lists them.
extern const std::array<Theme, 5> kThemes;

// Recolours the main window and everything under it with `theme`, every
// window whose parent is the main window included (their toplevels keep
// their own background), then gives the convert button its own red.  An
// error while listing a widget's children is not caught: it ends the
// application there, and the convert button keeps its colours.
void apply(App& app, const Theme& theme);

// Recolours every descendant of `x` (never `x` itself), pre-order, by widget
// class: frames and labels take `panel`, labels also the dark text colour,
// buttons `accent` with white text.  Any error while reading a widget's
// class or recolouring it is dropped and the walk goes on; an error while
// listing children propagates.
void walk(tcl::Interp& tk, const std::string& x, const Theme& theme);

}  // namespace velomir
