// secondary.cpp -- the modal secondary window and the licence terms.
#include "../app/app.hpp"

namespace velomir {

std::string App::_simple_window(const std::string&, int, int) { return {}; }
void App::show_license() {}

}  // namespace velomir
