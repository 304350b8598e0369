// gui_smoke.cpp -- drives the program through its GUI, on Windows (under
// Wine) and on Linux alike, so that scripts/windows/test.sh can compare the
// two builds.  It starts exactly as velomir_gui does (start-up from its own
// folder, then the one App), reports the main window's title and placement
// together with the work area the system reports, and, when given PNG files,
// drops them on the queue, sets the output folder and the quality through
// their Tcl variables, presses the convert button and waits for the batch's
// end.
//
// usage: velomir_gui_smoke [OUTPUT-FOLDER QUALITY PNG...]
// Prints "key: value" lines; exits 0 when the window came up (and, with
// PNG files, every one converted), 1 otherwise.
#ifdef _WIN32
#include <windows.h>  // before shellapi.h, which needs its macros
#include <shellapi.h>
#endif
#include <tcl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app.hpp"
#include "core/paths.hpp"
#include "core/texts.hpp"
#include "placement.hpp"
#include "platform.hpp"
#include "startup.hpp"

namespace {

// The command line as UTF-8 words.  On Windows the C runtime's argv is in
// the ANSI code page and cannot carry every file name.
std::vector<std::string> arguments([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
  std::vector<std::string> out;
#ifdef _WIN32
  int n = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
  for (int i = 0; i < n; ++i) out.push_back(velomir::path_to_text(std::filesystem::path(wide[i])));
  LocalFree(wide);
#else
  out.assign(argv, argv + argc);
#endif
  return out;
}

[[noreturn]] void finish(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

void report(const std::string& key, const std::string& value) {
  std::printf("%s: %s\n", key.c_str(), value.c_str());
}

int run(const std::vector<std::string>& args) {
  using namespace velomir;
  startup::prepare(args.empty() ? nullptr : args[0].c_str());
  App app;
  tcl::Interp& t = app.tk();
  t.call({"update"});
  report("title", t.call({"wm", "title", "."}).str());
  report("geometry", t.call({"wm", "geometry", "."}).str());
  report("mapped", t.call({"winfo", "ismapped", "."}).str());
  report("has_dnd", start_values().has_dnd ? "1" : "0");
#ifdef _WIN32
  platform::WorkArea area{0, 0, static_cast<int>(t.call({"winfo", "screenwidth", "."}).as_int()),
                          static_cast<int>(t.call({"winfo", "screenheight", "."}).as_int())};
  const bool queried = platform::query_work_area(nullptr, area);
  report("workarea", std::to_string(area.left) + " " + std::to_string(area.top) + " " +
                         std::to_string(area.right) + " " + std::to_string(area.bottom) +
                         (queried ? "" : " (whole screen)"));
  report("expected", main_window_geometry(area));
#endif
  if (args.size() < 4) return 0;

  t.set_var(kVarOutputDir, args[1]);
  t.set_var(kVarQuality, std::atoi(args[2].c_str()));
  std::vector<tcl::Obj> dropped;
  for (std::size_t i = 3; i < args.size(); ++i) dropped.emplace_back(args[i]);
  app.on_drop(tcl::Obj::list(dropped));
  report("queued", t.get_var(kVarStatus).str());
  t.call({app.convert_btn, "invoke"});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (t.get_var(kVarStatus).str() != kStatusDone) {
    if (std::chrono::steady_clock::now() > deadline) {
      report("error", "the batch did not end within 120 s");
      return 1;
    }
    if (!Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  t.call({"update"});
  int status = 0;
  for (std::size_t i = 3; i < args.size(); ++i) {
    const std::string state = t.call({app.tree, "set", normalise_path(args[i]), "state"}).str();
    report("state", state);
    if (state == kStateFailed) status = 1;
  }
  report("status", t.get_var(kVarStatus).str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    finish(run(arguments(argc, argv)));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velomir_gui_smoke: %s\n", e.what());
    finish(1);
  }
}
