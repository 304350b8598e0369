// popup.cpp -- the modal message window.
#include "app.hpp"

namespace velomir {

void App::popup(const std::string&, const std::string&, const std::string&) {}

}  // namespace velomir
