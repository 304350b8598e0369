// batch.cpp -- the batch conversion on a worker thread.
#include "../app/app.hpp"

namespace velomir {

void App::start_convert() {}
void App::convert_all() {}
void App::_set_item(const std::string&, const std::string&) {}
void App::_progress(std::int64_t, std::int64_t, std::int64_t) {}
void App::_finish(const std::string&) {}

}  // namespace velomir
