// about.cpp -- the about window with its folding sections.
#include "../app/app.hpp"

namespace velomir {

void App::show_about() {}

}  // namespace velomir
