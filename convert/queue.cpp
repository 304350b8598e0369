// queue.cpp -- adding files, folders and drops to the queue, clearing it,
// and choosing the output folder.
#include "../app/app.hpp"

namespace velomir {

std::string App::human_size(std::uint64_t) { return {}; }
void App::add_files() {}
void App::add_folder() {}
void App::on_drop(const tcl::Obj&) {}
void App::_add_paths(const std::vector<std::string>&) {}
void App::clear_files() {}
void App::choose_output() {}

}  // namespace velomir
