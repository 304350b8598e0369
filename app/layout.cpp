// layout.cpp -- the main window's widgets: header, action bar, drop zone,
// footer, progress row and file list.
#include "app.hpp"

namespace velomir {

void App::_build() {}

}  // namespace velomir
