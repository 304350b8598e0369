// base_tk.cpp -- the root kind: the Tcl interpreter, Tcl and Tk from the
// folders beside the executable, and, with the drop layer, tkdnd.
#include <tk.h>

#include <stdexcept>

#include "app.hpp"
#include "core/paths.hpp"
#include "platform.hpp"
#include "startup.hpp"

namespace velomir {
namespace {

[[noreturn]] void throw_interp_error(Tcl_Interp* interp, const std::string& what) {
  std::string detail = tcl::Obj(Tcl_GetObjResult(interp)).str();
  throw std::runtime_error(what + ": " + detail);
}

}  // namespace

BaseTk::BaseTk(bool with_dnd) : tk_(Tcl_CreateInterp()) {
  Tcl_Interp* interp = tk_.raw();
  const std::string& exe = start_values().exe_folder;
  // Naming the libraries before Tcl_Init and Tk_Init keeps both from falling
  // back to copies elsewhere on the system: a missing folder fails start-up.
  tk_.set_var("tcl_library", platform::join(exe, "tcl"));
  tk_.set_var("tk_library", platform::join(exe, "tk"));
  // Tk names the root's class after argv0: "tk" gives the class "Tk".
  tk_.set_var("argv0", "tk");
  tk_.set_var("argv", "");
  tk_.set_var("argc", 0);
  if (Tcl_Init(interp) != TCL_OK) throw_interp_error(interp, "Tcl cannot start");
  if (Tk_Init(interp) != TCL_OK) throw_interp_error(interp, "Tk cannot start");
  // Background errors are shown nowhere: Tk's handler calls tkerror first.
  tk_.command([](tcl::Args) -> tcl::Obj { return {}; }, "::tkerror");
  if (with_dnd) load_tkdnd();
}

BaseTk::~BaseTk() {
  if (!Tcl_InterpDeleted(tk_.raw())) Tcl_DeleteInterp(tk_.raw());
}

void BaseTk::mainloop() { Tk_MainLoop(); }

void BaseTk::load_tkdnd() {
  const std::string folder_name = startup::tkdnd_platform(platform::system_name(), platform::processor_name());
  if (folder_name.empty()) throw std::runtime_error("Plaform not supported.");
  try {
    const std::string version = tk_.call({"info", "tclversion"}).str();
    const std::string base_dir = platform::join(platform::join(start_values().exe_folder, "dnd"), "tkdnd");
    const std::string folder = startup::tkdnd_folder(base_dir, folder_name, version, is_directory);
    tk_.call({"lappend", "auto_path", folder});
    // Register this copy first, so that a tkdnd installed elsewhere on the
    // system never stands in for a missing or broken one.
    if (!is_regular_file(platform::join(folder, "pkgIndex.tcl"))) {
      throw tcl::Error("no tkdnd package in " + folder);
    }
    tk_.call({"apply", "{dir} {source [file join $dir pkgIndex.tcl]}", folder});
    tk_.call({"package", "require", "tkdnd"});
  } catch (const tcl::Error& e) {
    throw std::runtime_error(std::string("Unable to load tkdnd library. (") + e.what() + ")");
  }
}

}  // namespace velomir
