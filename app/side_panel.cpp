// side_panel.cpp -- the scrollable conversion side panel.
#include "app.hpp"

namespace velomir {

void App::_build_side(const std::string&) {}

}  // namespace velomir
