// widgets.hpp -- small helpers for building Tk widgets through words.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tcl.hpp"

namespace velomir {

// A Tk path name for a new child of `parent` ("." for the main window) that
// no live window has.  Names are used again once their window is gone: Tk
// keeps every name it has seen for the rest of the run, so a fresh name for
// each window that comes and goes would make the program grow without end.
std::string child_path(tcl::Interp& tk, const std::string& parent);

// A Tk font description: family, size in points and style words
// ("bold", "bold italic").
tcl::Obj font(std::string_view family, int size, std::string_view style = {});

// Padding that differs on its two sides, as -padx {0 8} or -pady {15 10}.
tcl::Obj pads(int first, int second);

// Creates a `command` widget (label, frame, ...) in `parent` with `options`,
// packs it at once with the pack options `pack`, and returns its path.
std::string packed(tcl::Interp& tk, std::string_view command, const std::string& parent,
                   const std::vector<tcl::Obj>& options, const std::vector<tcl::Obj>& pack);

}  // namespace velomir
