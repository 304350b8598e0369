// themes.cpp -- the appearance window and its colour themes.
#include "../app/app.hpp"

namespace velomir {

void App::show_settings() {}

}  // namespace velomir
