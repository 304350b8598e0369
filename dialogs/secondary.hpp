// secondary.hpp -- parts the secondary windows share.
#pragma once

#include <string>
#include <string_view>

#include "../app/tcl.hpp"

namespace velomir {

// The light background every secondary window starts with.
inline constexpr std::string_view kSecondaryBg = "#f8fafc";

// The coloured title strip across the top of a secondary window `win`:
// white "Segoe UI" 16 bold `text` on `bg`, `pady` pixels above and below.
void window_header(tcl::Interp& tk, const std::string& win, std::string_view text, std::string_view bg, int pady);

// The body of a secondary window `win`: a frame on the window's own light
// background that takes all the room below the header, `padx` and `pady`
// pixels in from the window's edges.  Returns its path.
std::string window_host(tcl::Interp& tk, const std::string& win, int padx, int pady);

}  // namespace velomir
