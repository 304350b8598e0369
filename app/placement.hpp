// placement.hpp -- where the program's windows go, as pure arithmetic.
#pragma once

#include <string>

#include "platform.hpp"

namespace velomir {

// Division rounding toward negative infinity.
constexpr long long floor_div(long long a, long long b) {
  long long q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// "WxH+X+Y" with each number in decimal; a negative offset keeps its minus
// sign right after its "+".
std::string geometry_text(long long w, long long h, long long x, long long y);

// The main window's geometry for a work area: as wide as the work area less
// 80 within 900..1120, centred; as high as the work area less 120 within
// 620..760, its bottom edge 80 pixels above the work area's where that
// leaves at least 20 pixels above it.
std::string main_window_geometry(const platform::WorkArea& area);

// The message window (430 x 205) centred on the main window's outer
// position `x`, `y` and inside size `width`, `height`.
std::string popup_geometry(long long x, long long y, long long width, long long height);

// A secondary window of size `w` x `h` centred on the main window's inside
// (`rootx`, `rooty`, `width`, `height`), never left of or above it.
std::string secondary_geometry(long long w, long long h, long long rootx, long long rooty, long long width,
                               long long height);

}  // namespace velomir
