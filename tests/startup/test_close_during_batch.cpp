// test_close_during_batch.cpp -- closing the main window while a batch is
// converting ends the process at once, with exit status 0, without waiting
// for the worker, and leaves no temporary file behind.
//
// The built program runs as a process of its own on the test's display.  The
// test drives it with Tk's `send`: it answers the folder dialog, clicks the
// add-folder and convert buttons, and destroys the main window while the
// worker is busy with large pictures, or while it is writing a WebP file:
// there a seccomp filter holds the worker's write() until the process ends,
// so the window closes at that moment every time.
#include <fcntl.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../gui/batch_test.hpp"
#include "../support/syscall_filter.hpp"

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
    if (listener_ >= 0) close(listener_);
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

  // Starts the built program as start_program() does, with every write() of
  // kHeldWrite bytes or more held (listener_ hears of it); with
  // `refuse_tmpfile`, also on a system that refuses O_TMPFILE.
  void start_program_holding_writes(bool refuse_tmpfile) {
    const std::string exe = std::string(VELOMIR_BIN_DIR) + "/velomir_gui";
    const std::string err = (root_ / "stderr.txt").string();
    int channel[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel), 0);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(err_fd, 0);
    char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      // Only system calls from here to exec.
      dup2(err_fd, 2);
      if (refuse_tmpfile && !test::refuse_tmpfile()) _exit(126);
      const int listener = test::hold_large_writes(kHeldWrite);
      if (listener < 0 || !send_descriptor(channel[1], listener)) _exit(126);
      close(listener);
      execve(exe.c_str(), argv, environ);
      _exit(127);
    }
    close(err_fd);
    close(channel[1]);
    listener_ = receive_descriptor(channel[0]);
    close(channel[0]);
    ASSERT_GE(listener_, 0) << "the program could not be started under the filter";
  }

  // Waits for the program's first held write; the descriptor it writes to.
  int wait_for_held_write() {
    seccomp_notif_sizes sizes{};
    if (syscall(SYS_seccomp, SECCOMP_GET_NOTIF_SIZES, 0, &sizes) != 0) return -1;
    std::vector<std::uint8_t> buffer(std::max<std::size_t>(sizes.seccomp_notif, sizeof(seccomp_notif)));
    pollfd ready{listener_, POLLIN, 0};
    if (!wait_until([&] { return poll(&ready, 1, 0) == 1; }, 60000)) return -1;
    if (ioctl(listener_, SECCOMP_IOCTL_NOTIF_RECV, buffer.data()) != 0) return -1;
    return static_cast<int>(reinterpret_cast<seccomp_notif*>(buffer.data())->data.args[0]);
  }

  tcl::Obj send(const std::string& target, const tcl::Obj& command) { return tk({"send", target, command}); }

  // Queues the PNG files of `folder` in the program with its add-folder
  // button, in lossless mode (the slow one), and clicks convert.
  void start_batch(const std::string& target, const fs::path& folder, int files) {
    send(target, tcl::Obj(kFindButton));
    send(target, tcl::Obj::list({"proc", "tk_chooseDirectory", "args", tcl::Obj::list({"return", folder.string()})}));
    send(target, tcl::Obj::list({"set", std::string(kVarLossless), 1}));
    const std::string add = send(target, tcl::Obj::list({"::test_find_button", ".", "▣  KLASÖR EKLE"})).str();
    const std::string convert =
        send(target, tcl::Obj::list({"::test_find_button", ".", "↻  WEBP’YE DÖNÜŞTÜR"})).str();
    ASSERT_FALSE(add.empty());
    ASSERT_FALSE(convert.empty());
    send(target, tcl::Obj::list({add, "invoke"}));
    ASSERT_EQ(send(target, tcl::Obj::list({"set", std::string(kVarStatus)})).str(),
              std::to_string(files) + " PNG hazır");
    send(target, tcl::Obj::list({convert, "invoke"}));
    ASSERT_EQ(send(target, tcl::Obj::list({convert, "cget", "-state"})).str(), "disabled");
  }

  std::string error_report() {
    std::ifstream err(root_ / "stderr.txt");
    return std::string((std::istreambuf_iterator<char>(err)), {});
  }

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

  static constexpr std::uint32_t kHeldWrite = 64 * 1024;

  // One byte that carries one descriptor over a Unix socket.
  struct DescriptorMessage {
    char byte = 0;
    iovec data{&byte, 1};
    alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    DescriptorMessage() {
      message.msg_iov = &data;
      message.msg_iovlen = 1;
      message.msg_control = space;
      message.msg_controllen = sizeof space;
    }
  };

  static bool send_descriptor(int channel, int fd) {
    DescriptorMessage m;
    cmsghdr* header = CMSG_FIRSTHDR(&m.message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
    return sendmsg(channel, &m.message, 0) == 1;
  }

  static int receive_descriptor(int channel) {
    DescriptorMessage m;
    if (recvmsg(channel, &m.message, MSG_CMSG_CLOEXEC) != 1) return -1;
    const cmsghdr* header = CMSG_FIRSTHDR(&m.message);
    if (header == nullptr || header->cmsg_type != SCM_RIGHTS) return -1;
    int fd = -1;
    std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
    return fd;
  }

  const TempFolder folder_{"close"};
  const fs::path root_ = folder_.path();
  pid_t pid_ = -1;
  int listener_ = -1;  // held writes of the program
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
  start_batch(target, folder, kFiles);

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
  EXPECT_EQ(error_report(), "");
}

// The window closes while the worker writes the WebP file of a picture whose
// earlier WebP file is there: the earlier file stays as it was, and nothing
// else is left in the folder.  The temporary file in both its forms: the
// nameless one, and the named one of a file system without O_TMPFILE.
class CloseDuringWrite : public CloseDuringBatch, public ::testing::WithParamInterface<bool> {};

TEST_P(CloseDuringWrite, LeavesNoTemporaryFileAndTheEarlierWebp) {
  const bool named = GetParam();
  const fs::path folder = root_ / "pictures";
  fs::create_directories(folder);
  // Its lossless WebP file is far larger than a held write.
  write_bytes(folder / "p.png", noise_png(256, 256, 1, 1));
  const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  write_bytes(folder / "p.webp", earlier);

  start_program_holding_writes(named);
  const std::string target = wait_for_program();
  ASSERT_FALSE(target.empty()) << "the program never registered with send";
  start_batch(target, folder, 1);
  const int fd = wait_for_held_write();
  ASSERT_GE(fd, 0) << "the worker never wrote";
  // What the worker writes to: a temporary file in the output folder.
  const std::string written = fs::read_symlink("/proc/" + std::to_string(pid_) + "/fd/" + std::to_string(fd));
  EXPECT_EQ(fs::path(written).parent_path(), folder) << written;
  if (named) {
    EXPECT_EQ(fs::path(written).filename().string().rfind(".velomir-", 0), 0u) << written;
    EXPECT_TRUE(fs::exists(written)) << written;
  } else {
    EXPECT_TRUE(written.ends_with(" (deleted)")) << written << " has a name";
  }

  tk({"send", "-async", target, tcl::Obj::list({"destroy", "."})});
  int status = 0;
  ASSERT_TRUE(wait_exit(5000, status)) << "the program kept running after its window closed";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"p.png", "p.webp"}));
  EXPECT_EQ(read_bytes(folder / "p.webp"), earlier);
  EXPECT_EQ(error_report(), "");
}

INSTANTIATE_TEST_SUITE_P(Temporaries, CloseDuringWrite, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Named" : "Nameless"; });

}  // namespace
}  // namespace velomir::test
