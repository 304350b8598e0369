// main.cpp -- the program's entry: start-up, the one main window, the event
// loop, and the exit status (0 once the window has closed, 1 when anything
// fails before the event loop runs).
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app.hpp"
#include "core/files.hpp"
#include "startup.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

[[noreturn]] void end_process(int status) {
  // A save under way must leave no temporary file behind.
  velomir::abandon_pending_outputs();
  std::fflush(stdout);
  std::fflush(stderr);
  // A batch worker may still be converting: no static destructor runs under it.
  std::_Exit(status);
}

[[noreturn]] void run(const char* argv0) {
  try {
    velomir::startup::prepare(argv0);
    velomir::App app;
    app.mainloop();
    end_process(0);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velomir: %s\n", e.what());
    end_process(1);
  }
}

}  // namespace

#ifdef _WIN32
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { run(nullptr); }
#else
int main(int, char** argv) { run(argv[0]); }
#endif
