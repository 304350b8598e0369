// screenshot_main.cpp -- takes the documentation's screenshots of windows
// that need the program in a given state.  It builds the main window as the
// program does, then for each step of kSteps brings the program into that
// state, captures the main window's part of the screen, or the window the
// step opened, into <step>.png in the folder given as its argument, and
// closes what the step opened.
//
// Runs on the X display in DISPLAY (scripts/screenshot.sh gives it a private
// Xvfb); needs xwd and ImageMagick's convert.  Exit status 0 when every shot
// was written.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "app.hpp"
#include "startup.hpp"

extern char** environ;

namespace {

using velomir::App;

// What a shot shows: the main window's rectangle (with whatever lies over
// it), or just the newest window opened on top of the main window.
enum class Frame { main, newest };

// One shot: its file name (without ".png"), what brings it about, and what
// part of the screen it keeps.
struct Step {
  const char* name;
  std::function<void(App&)> show;
  Frame frame;
};

const std::vector<Step> kSteps = {
    {"popup_warn", [](App& app) { app.popup("Dosya gerekli", "Önce en az bir PNG dosyası ekleyin.", "warn"); },
     Frame::main},
    {"license", [](App& app) { app.show_license(); }, Frame::newest},
    {"about", [](App& app) { app.show_about(); }, Frame::newest},
    {"settings", [](App& app) { app.show_settings(); }, Frame::newest},
};

// Runs a program with `args` (no shell, so no word is ever reinterpreted)
// and waits for it; true when it exits with status 0.
bool run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Lets Tk draw everything pending, then the X server catch up.
void settle(velomir::tcl::Interp& t) {
  t.call({"update"});
  t.call({"after", 300});
  t.call({"update"});
}

// The newest toplevel under the main window, or the main window itself.
std::string newest_window(velomir::tcl::Interp& t) {
  std::string last = ".";
  for (const velomir::tcl::Obj& w : t.call({"winfo", "children", "."}).elements()) {
    if (t.call({"winfo", "class", w}).str() == "Toplevel") last = w.str();
  }
  return last;
}

// Captures the screen within the rectangle of window `win` into `png`.
bool capture(velomir::tcl::Interp& t, const std::string& win, const std::string& png) {
  const auto num = [&](const char* what) { return t.call({"winfo", what, win}).str(); };
  const std::string crop = num("width") + "x" + num("height") + "+" + num("rootx") + "+" + num("rooty");
  const std::string xwd = png + ".xwd";
  const bool ok = run({"xwd", "-root", "-silent", "-out", xwd}) &&
                  run({"convert", "xwd:" + xwd, "-crop", crop, "+repage", "png:" + png});
  std::remove(xwd.c_str());
  return ok;
}

// Destroys every window a step opened on top of the main window.
void close_windows(velomir::tcl::Interp& t) {
  for (const velomir::tcl::Obj& w : t.call({"winfo", "children", "."}).elements()) {
    if (t.call({"winfo", "class", w}).str() == "Toplevel") t.call({"destroy", w});
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  try {
    velomir::startup::prepare(argv[0]);
    App app;
    velomir::tcl::Interp& t = app.tk();
    int failed = 0;
    for (const Step& step : kSteps) {
      step.show(app);
      settle(t);
      const std::string png = folder + "/" + step.name + ".png";
      const std::string win = step.frame == Frame::main ? std::string(".") : newest_window(t);
      if (capture(t, win, png)) {
        std::printf("screenshot: %s\n", png.c_str());
      } else {
        std::fprintf(stderr, "screenshot: could not write %s\n", png.c_str());
        ++failed;
      }
      close_windows(t);
    }
    return failed == 0 ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "screenshot: %s\n", e.what());
    return 1;
  }
}
