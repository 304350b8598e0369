// test_close_during_batch.cpp -- closing the main window while a batch is
// converting ends the process at once, with exit status 0, without waiting
// for the worker.
//
// The built program runs as a process of its own on the test's display.  The
// test drives it with Tk's `send`: it answers the folder dialog, clicks the
// add-folder and convert buttons, and destroys the main window while the
// worker is busy with large pictures.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "../gui/gui_test.hpp"

extern char** environ;

namespace velomir::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Writes an 8-bit RGB PNG of noise (filter type 0 on every row), slow to
// encode losslessly at method 6.
void write_noise_png(const fs::path& p, std::uint32_t w, std::uint32_t h, std::uint32_t seed) {
  std::vector<std::uint8_t> raw;
  raw.reserve(std::size_t(h) * (1 + 3 * w));
  std::uint32_t s = seed * 2654435761u + 1u;
  for (std::uint32_t y = 0; y < h; ++y) {
    raw.push_back(0);
    for (std::uint32_t i = 0; i < 3 * w; ++i) {
      s = s * 1664525u + 1013904223u;
      raw.push_back(static_cast<std::uint8_t>(s >> 24));
    }
  }
  uLongf len = compressBound(raw.size());
  std::vector<std::uint8_t> idat(len);
  ASSERT_EQ(compress2(idat.data(), &len, raw.data(), raw.size(), 1), Z_OK);
  idat.resize(len);

  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  const auto be32 = [&](std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int sh = 24; sh >= 0; sh -= 8) v.push_back(static_cast<std::uint8_t>(x >> sh));
  };
  const auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
    be32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    be32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
  };
  std::vector<std::uint8_t> ihdr;
  be32(ihdr, w);
  be32(ihdr, h);
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8-bit truecolour
  chunk("IHDR", ihdr);
  chunk("IDAT", idat);
  chunk("IEND", {});
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(out.data()),
                                           static_cast<std::streamsize>(out.size()));
}

// Finds a button by its text anywhere under a window: defined in the program
// under test through `send`.  The text arrives as a word, never spliced.
const char* kFindButton = R"tcl(
proc ::test_find_button {w text} {
  foreach c [winfo children $w] {
    if {[winfo class $c] eq "Button" && [$c cget -text] eq $text} { return $c }
    set found [::test_find_button $c $text]
    if {$found ne ""} { return $found }
  }
  return ""
}
)tcl";

class CloseDuringBatch : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    char tmpl[] = "/tmp/velomir-close-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    fs::remove_all(root_, ec);
    GuiTest::TearDown();
  }

  // Starts the built program with its standard error in a file.
  void start_program() {
    const std::string exe = std::string(VELOMIR_BIN_DIR) + "/velomir_gui";
    const std::string err = (root_ / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
    ASSERT_EQ(posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
  }

  // The program's interpreter name, once it has registered for `send`.
  std::string wait_for_program() {
    const std::string me = tk({"tk", "appname"}).str();
    std::string target;
    wait_until([&] {
      for (const tcl::Obj& name : tk({"winfo", "interps"}).elements()) {
        if (name.str() == me) continue;
        // Registered names can outlive their process; only a live one answers.
        try {
          if (tk({"send", name, "winfo exists ."}).str() == "1") target = name.str();
        } catch (const tcl::Error&) {
        }
      }
      return !target.empty();
    }, 30000);
    return target;
  }

  tcl::Obj send(const std::string& target, const tcl::Obj& command) { return tk({"send", target, command}); }

  // Waits up to `ms` for the program to end; true with its status when it has.
  bool wait_exit(int ms, int& status) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
      const pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        pid_ = -1;
        return true;
      }
      // Our own event loop turns meanwhile: it is what flushes an async send.
      pump(10);
    }
    return false;
  }

  fs::path root_;
  pid_t pid_ = -1;
};

TEST_F(CloseDuringBatch, EndsAtOnceWithStatusZero) {
  const fs::path folder = root_ / "pictures";
  fs::create_directories(folder);
  constexpr int kFiles = 4;
  for (int i = 0; i < kFiles; ++i) {
    write_noise_png(folder / ("p" + std::to_string(i) + ".png"), 1600, 1200, static_cast<std::uint32_t>(i + 1));
  }

  start_program();
  const std::string target = wait_for_program();
  ASSERT_FALSE(target.empty()) << "the program never registered with send";

  send(target, tcl::Obj(kFindButton));
  send(target, tcl::Obj::list({"proc", "tk_chooseDirectory", "args", tcl::Obj::list({"return", folder.string()})}));
  send(target, tcl::Obj::list({"set", std::string(kVarLossless), 1}));  // the slow mode
  const std::string add = send(target, tcl::Obj::list({"::test_find_button", ".", "▣  KLASÖR EKLE"})).str();
  const std::string convert =
      send(target, tcl::Obj::list({"::test_find_button", ".", "↻  WEBP’YE DÖNÜŞTÜR"})).str();
  ASSERT_FALSE(add.empty());
  ASSERT_FALSE(convert.empty());
  send(target, tcl::Obj::list({add, "invoke"}));
  ASSERT_EQ(send(target, tcl::Obj::list({"set", std::string(kVarStatus)})).str(),
            std::to_string(kFiles) + " PNG hazır");
  send(target, tcl::Obj::list({convert, "invoke"}));
  ASSERT_EQ(send(target, tcl::Obj::list({convert, "cget", "-state"})).str(), "disabled");

  // The window goes as the window manager's close box would take it.
  tk({"send", "-async", target, tcl::Obj::list({"destroy", "."})});
  int status = 0;
  ASSERT_TRUE(wait_exit(5000, status)) << "the program kept running after its window closed";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // It did not wait for the batch to run to its end first.
  int done = 0;
  for (int i = 0; i < kFiles; ++i) done += fs::exists(folder / ("p" + std::to_string(i) + ".webp")) ? 1 : 0;
  EXPECT_LT(done, kFiles);
  std::ifstream err(root_ / "stderr.txt");
  const std::string report((std::istreambuf_iterator<char>(err)), {});
  EXPECT_EQ(report, "");
}

}  // namespace
}  // namespace velomir::test
