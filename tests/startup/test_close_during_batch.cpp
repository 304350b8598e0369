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

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../gui/batch_test.hpp"

extern char** environ;

namespace velomir::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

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
    ASSERT_FALSE(root_.empty()) << "could not make the test's folder";
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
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

  const TempFolder folder_{"close"};
  const fs::path root_ = folder_.path();
  pid_t pid_ = -1;
};

TEST_F(CloseDuringBatch, EndsAtOnceWithStatusZero) {
  const fs::path folder = root_ / "pictures";
  fs::create_directories(folder);
  constexpr int kFiles = 4;
  for (int i = 0; i < kFiles; ++i) {
    // Fast to write, slow to encode losslessly at method 6.
    write_bytes(folder / ("p" + std::to_string(i) + ".png"),
                noise_png(1600, 1200, static_cast<std::uint32_t>(i + 1), 1));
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
