// widgets.hpp -- small helpers for building Tk widgets through words.
#pragma once

#include <string>
#include <string_view>

#include "tcl.hpp"

namespace velomir {

// A fresh Tk path name for a child of `parent` ("." for the main window).
std::string child_path(const std::string& parent);

// A Tk font description: family, size in points and style words
// ("bold", "bold italic").
tcl::Obj font(std::string_view family, int size, std::string_view style = {});

}  // namespace velomir
