// placement.cpp -- window placement arithmetic.
#include "placement.hpp"

#include <algorithm>

namespace velomir {

// Computes window sizes and offsets as plain numbers and hands them to geometry_text, which forms
// the Tk geometry string.
std::string geometry_text(long long w, long long h, long long x, long long y) {
  return std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" + std::to_string(y);
}

std::string main_window_geometry(const platform::WorkArea& area) {
  const long long W = static_cast<long long>(area.right) - area.left;
  const long long H = static_cast<long long>(area.bottom) - area.top;
  const long long w = std::min(1120LL, std::max(900LL, W - 80));
  const long long h = std::min(760LL, std::max(620LL, H - 80 - 40));
  const long long x = area.left + std::max(0LL, floor_div(W - w, 2));
  // A 1920 x 1040 area at 0,0 gives 1120x760+400+200. At a height of 600, h stays at its minimum
  // 620 and the offset at 20.
  const long long y = area.top + std::max(20LL, H - 80 - h);
  return geometry_text(w, h, x, y);
}

std::string popup_geometry(long long x, long long y, long long width, long long height) {
  // Unlike secondary_geometry this does not clamp: a width of 400 gives x - 15.
  return geometry_text(430, 205, x + floor_div(width - 430, 2), y + floor_div(height - 205, 2));
}

std::string secondary_geometry(long long w, long long h, long long rootx, long long rooty, long long width,
                               long long height) {
  const long long px = rootx + std::max(0LL, floor_div(width - w, 2));
  const long long py = rooty + std::max(0LL, floor_div(height - h, 2));
  return geometry_text(w, h, px, py);
}

}  // namespace velomir
