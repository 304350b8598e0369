// soak.cpp -- a long batch on the real App under Xvfb, measuring the
// process's memory (VmRSS) around it.
//
//   velomir_soak <work folder> [files per round] [rounds]
//
// Makes small PNG files (noise, RGB and RGBA, a few sizes) in <work>/src,
// converts a warm-up batch so that every lazily built piece of the program
// and its libraries exists, then runs `rounds` rounds.  A round queues the
// first set of files and starts the batch; once a quarter of it is done it
// adds a second set; at three quarters it clears the queue and queues a
// third set, which the worker goes on with at its position.  After the
// summary the message window is closed and the queue cleared, and VmRSS is
// read again.  All outputs go to <work>/out.  Prints one "key value" line
// per figure; the script checks the outputs.
#include <malloc.h>
#include <zlib.h>

#include <tcl.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app.hpp"
#include "core/texts.hpp"
#include "startup.hpp"

namespace fs = std::filesystem;
using velomir::App;
namespace tcl = velomir::tcl;

namespace {

std::vector<std::uint8_t> small_png(std::uint32_t w, std::uint32_t h, bool alpha, std::uint32_t seed) {
  const std::uint32_t ch = alpha ? 4 : 3;
  std::vector<std::uint8_t> raw;
  std::uint32_t s = seed * 2654435761u + 7;
  for (std::uint32_t y = 0; y < h; ++y) {
    raw.push_back(0);
    for (std::uint32_t i = 0; i < ch * w; ++i) {
      s = s * 1664525u + 1013904223u;
      raw.push_back(static_cast<std::uint8_t>((s >> 24) / 4 + i + y));
    }
  }
  uLongf zlen = compressBound(raw.size());
  std::vector<std::uint8_t> z(zlen);
  compress2(z.data(), &zlen, raw.data(), raw.size(), 6);
  z.resize(zlen);
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  const auto be32 = [&](std::uint32_t v) {
    for (int sh = 24; sh >= 0; sh -= 8) out.push_back(static_cast<std::uint8_t>(v >> sh));
  };
  const auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
    be32(static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    be32(static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
  };
  std::vector<std::uint8_t> ihdr;
  for (std::uint32_t v : {w, h}) {
    for (int sh = 24; sh >= 0; sh -= 8) ihdr.push_back(static_cast<std::uint8_t>(v >> sh));
  }
  ihdr.insert(ihdr.end(), {8, static_cast<std::uint8_t>(alpha ? 6 : 2), 0, 0, 0});
  chunk("IHDR", ihdr);
  chunk("IDAT", z);
  chunk("IEND", {});
  return out;
}

long rss_kb() {
  std::ifstream in("/proc/self/status");
  std::string key;
  while (in >> key) {
    if (key == "VmRSS:") {
      long kb = 0;
      in >> kb;
      return kb;
    }
    in.ignore(1 << 16, '\n');
  }
  return -1;
}

class Soak {
 public:
  explicit Soak(fs::path work) : work_(std::move(work)), app_(std::make_unique<App>()) {
    tk({"set", std::string(velomir::kVarOutputDir), (work_ / "out").string()});
  }

  // Files src/<prefix>NNNNN.png, made when missing.
  std::vector<std::string> files(const std::string& prefix, int n) {
    std::vector<std::string> paths;
    fs::create_directories(work_ / "src");
    for (int i = 0; i < n; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "%s%05d.png", prefix.c_str(), i);
      const fs::path p = work_ / "src" / name;
      if (!fs::exists(p)) {
        const auto seed = static_cast<std::uint32_t>(std::hash<std::string>{}(name));
        const auto bytes = small_png(8 + seed % 41, 8 + (seed >> 8) % 33, seed % 3 == 0, seed);
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      }
      paths.push_back(p.string());
    }
    return paths;
  }

  // Runs one batch; `during(done)` is called as files finish.
  void batch(const std::vector<std::string>& first, const std::function<void(long)>& during) {
    app_->_add_paths(first);
    tk({app_->convert_btn, "invoke"});
    for (;;) {
      Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT);
      const std::string status = app_->tk().get_var(velomir::kVarStatus).str();
      if (status == velomir::kStatusDone) break;
      const std::size_t slash = status.find('/');
      if (slash != std::string::npos && during) during(std::atol(status.c_str()));
      if (!Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    summaries_.push_back(last_summary());
    // Close the summary window and empty the queue, as a user would.
    for (const tcl::Obj& w : tk({"winfo", "children", "."}).elements()) {
      if (tk({"winfo", "class", w}).str() == "Toplevel") tk({"destroy", w});
    }
    app_->clear_files();
    settle();
  }

  // Lets every pending event run, then hands freed memory back.
  void settle() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < end) {
      while (Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT)) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    malloc_trim(0);
  }

  App& app() { return *app_; }
  const std::vector<std::string>& summaries() const { return summaries_; }

 private:
  tcl::Obj tk(std::initializer_list<tcl::Obj> words) { return app_->tk().call(words); }
  std::string last_summary() {
    for (const tcl::Obj& w : tk({"winfo", "children", "."}).elements()) {
      if (tk({"winfo", "class", w}).str() != "Toplevel") continue;
      std::vector<std::string> labels;
      collect(w.str(), labels);
      if (labels.size() >= 3) return tk({labels[2], "cget", "-text"}).str();
    }
    return {};
  }
  void collect(const std::string& w, std::vector<std::string>& out) {
    for (const tcl::Obj& c : tk({"winfo", "children", w}).elements()) {
      if (tk({"winfo", "class", c}).str() == "Label") out.push_back(c.str());
      collect(c.str(), out);
    }
  }

  fs::path work_;
  std::unique_ptr<App> app_;
  std::vector<std::string> summaries_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <work folder> [files per round] [rounds]\n", argv[0]);
    return 2;
  }
  velomir::startup::prepare(argv[0]);
  const fs::path work = argv[1];
  const int n = argc > 2 ? std::atoi(argv[2]) : 2000;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;

  Soak soak(work);
  const auto warm = soak.files("w", 100);
  const auto first = soak.files("a", n);
  const auto second = soak.files("b", n / 2);
  const auto third = soak.files("c", n);
  soak.settle();
  std::printf("rss_start_kb %ld\n", rss_kb());

  soak.batch(warm, nullptr);
  const long before = rss_kb();
  std::printf("rss_after_warmup_kb %ld\n", before);

  for (int r = 1; r <= rounds; ++r) {
    bool added = false, cleared = false;
    soak.batch(first, [&](long done) {
      if (!added && done >= n / 4) {
        soak.app()._add_paths(second);
        added = true;
      }
      if (!cleared && done >= 3 * n / 4) {
        soak.app().clear_files();
        soak.app()._add_paths(third);
        cleared = true;
      }
    });
    std::printf("rss_after_round_%d_kb %ld\n", r, rss_kb());
    std::string summary = soak.summaries().back();
    for (char& ch : summary) {
      if (ch == '\n') ch = '|';
    }
    std::printf("summary_round_%d %s\n", r, summary.c_str());
  }
  const long after = rss_kb();
  std::printf("rss_before_kb %ld\nrss_after_kb %ld\nrss_growth_kb %ld\n", before, after, after - before);
  return 0;
}
