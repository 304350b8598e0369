// startup.hpp -- the steps of start-up before the main window is created.
#pragma once

#include <functional>
#include <string>

namespace velomir::startup {

// Standard streams, the toolkit's environment, the drop layer, BASE and ICON,
// in this order.  `argv0` is handed to Tcl so that it finds its executable.
// Throws std::runtime_error when the program's own folder cannot be found.
void prepare(const char* argv0);

// Whether this build carries the drop layer (VELOMIR_WITH_DND).
bool setup_drop_layer();

// The tkdnd platform folder for a system and processor name, or empty when
// the pair is not supported.
std::string tkdnd_platform(const std::string& system, const std::string& processor);

// The tkdnd folder under `base_dir` for the platform folder `platform` and the
// result of `info tclversion`: the "-tcl9" folder under Tcl 9 and later where
// `is_dir` finds it, else the plain platform folder, whether or not it exists.
std::string tkdnd_folder(const std::string& base_dir, const std::string& platform,
                         const std::string& tcl_version,
                         const std::function<bool(const std::string&)>& is_dir);

}  // namespace velomir::startup
