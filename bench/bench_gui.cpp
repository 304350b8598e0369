// bench_gui.cpp -- how late the GUI thread's timers run while a batch of
// large files converts.
//
//   velomir_bench_gui lossy|lossless <file.png>...
//
// Needs a display (run it under tests/xvfb_run.sh).  Builds the real main
// window, queues the files, clicks the convert button and keeps a 10 ms
// `after` timer going on the GUI thread until the batch's summary; each
// timer's lateness (actual minus asked delay) is one sample.  Prints the
// batch time and the samples' count, median, 99th percentile and maximum in
// milliseconds, and the same for the idle GUI before the batch.
#include <tcl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app.hpp"
#include "core/texts.hpp"
#include "startup.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kDelayMs = 10;

struct Probe {
  std::vector<double> late_ms;
  Clock::time_point asked;
};

void report(const char* what, std::vector<double> v) {
  std::sort(v.begin(), v.end());
  if (v.empty()) {
    std::printf("%s: no samples\n", what);
    return;
  }
  const auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<std::size_t>(q * double(v.size())))]; };
  std::printf("%s: samples %zu, late median %.2f ms, p99 %.2f ms, max %.2f ms\n", what, v.size(), at(0.5),
              at(0.99), v.back());
}

// Runs the event loop with the probe timer until `done` holds.
template <class Done>
std::vector<double> probe_while(velomir::App& app, Done done) {
  Probe probe;
  bool stop = false;
  velomir::tcl::Obj tick;
  tick = app.tk().command0([&] {
    const auto now = Clock::now();
    probe.late_ms.push_back(std::chrono::duration<double, std::milli>(now - probe.asked).count() - kDelayMs);
    if (done()) {
      stop = true;
      return;
    }
    probe.asked = Clock::now();
    app.tk().call({"after", kDelayMs, velomir::tcl::Obj::list({tick})});
  });
  probe.asked = Clock::now();
  app.tk().call({"after", kDelayMs, velomir::tcl::Obj::list({tick})});
  while (!stop) Tcl_DoOneEvent(TCL_ALL_EVENTS);
  return probe.late_ms;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s lossy|lossless <file.png>...\n", argv[0]);
    return 2;
  }
  velomir::startup::prepare(argv[0]);
  velomir::App app;
  app.tk().set_var(velomir::kVarLossless, std::string(argv[1]) == "lossless" ? 1 : 0);
  std::vector<std::string> files(argv + 2, argv + argc);
  app._add_paths(files);
  app.tk().call({"update"});

  const auto idle_end = Clock::now() + std::chrono::seconds(2);
  report("idle GUI", probe_while(app, [&] { return Clock::now() >= idle_end; }));

  const auto start = Clock::now();
  app.tk().call({app.convert_btn, "invoke"});
  const auto finished = [&] {
    return app.tk().get_var(velomir::kVarStatus).str() == velomir::kStatusDone;
  };
  std::vector<double> late = probe_while(app, finished);
  const double secs = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("batch of %zu files: %.1f s\n", files.size(), secs);
  report("GUI during the batch", late);
  std::fflush(stdout);
  std::_Exit(0);
}
