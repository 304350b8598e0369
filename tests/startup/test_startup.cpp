// test_startup.cpp -- the whole program started as a process.
//
// How these tests work:
// - Each case copies the program's folder as the build lays it out
//   (velomir_gui, tcl/, tk/, dnd/ and app.ico from VELOMIR_BIN_DIR) into a
//   fresh temporary folder, then takes parts away or breaks them.
// - The copy runs as a child process (fork/exec) on the test's private Xvfb
//   display (DISPLAY comes from tests/xvfb_run.sh), with standard input and
//   output on /dev/null, standard error captured through a pipe, an
//   environment of the case's choosing (by default without TCL_LIBRARY and
//   TK_LIBRARY, as from a desktop) and a time limit.
// - While the child runs, the test watches the root window for maps
//   (SubstructureNotify; there is no window manager, so a toplevel is a
//   direct child of the root): a failed start must map no window at all.
// - A successful start is ended the way a window manager's close box ends
//   it: a WM_PROTOCOLS / WM_DELETE_WINDOW client message to the program's
//   toplevel, which Tk answers by destroying "."; the process must then exit
//   with status 0.
// - A processor missing from the tkdnd platform table is had for real by
//   starting the child under the 32-bit Linux personality, where the system
//   reports the processor as "i686".
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/personality.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "constants.hpp"
#include "../gui/gui_test.hpp"
#include "startup.hpp"

// After gtest: Xlib defines macros (None, True, Status) that gtest also uses as names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace velomir::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char kTitle[] = "Velomir v1.3.2";
const char kTkdndFailure[] = "Unable to load tkdnd library.";
// The child's exit status when it could not take the 32-bit personality.
constexpr int kNoPersonality = 125;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A copy of the program's folder in a temporary folder of its own.
class ProgramCopy {
 public:
  ProgramCopy() {
    std::string templ = (fs::temp_directory_path() / "velomir-start-XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = templ;
    const fs::path bin = VELOMIR_BIN_DIR;
    for (const char* part : {"velomir_gui", "tcl", "tk", "dnd", "app.ico"}) {
      if (fs::exists(bin / part)) {
        fs::copy(bin / part, dir_ / part, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
      }
    }
  }
  ProgramCopy(const ProgramCopy&) = delete;
  ProgramCopy& operator=(const ProgramCopy&) = delete;
  ~ProgramCopy() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  const fs::path& dir() const { return dir_; }
  fs::path exe() const { return dir_ / "velomir_gui"; }
  fs::path tkdnd() const { return dir_ / "dnd" / "tkdnd" / "linux-x64"; }
  void remove(const fs::path& rel) { fs::remove_all(dir_ / rel); }

 private:
  fs::path dir_;
};

// How the child is started.
struct Launch {
  // Environment changes over the test's own environment; nullopt unsets.
  std::map<std::string, std::optional<std::string>> env = {{"TCL_LIBRARY", std::nullopt},
                                                           {"TK_LIBRARY", std::nullopt}};
  bool close_std_streams = false;  // start with fds 0-2 closed
  bool linux32 = false;            // the 32-bit personality: uname reports "i686"
  fs::path cwd = "/";
  fs::path exe;                    // the path started; the copy's executable when empty
};

// The root window seen from the test's own connection: which windows get mapped.
class MapWatch {
 public:
  MapWatch() : dpy_(XOpenDisplay(nullptr)) {
    if (!dpy_) throw std::runtime_error("no X display");
    XSelectInput(dpy_, DefaultRootWindow(dpy_), SubstructureNotifyMask);
    XSync(dpy_, False);
  }
  MapWatch(const MapWatch&) = delete;
  MapWatch& operator=(const MapWatch&) = delete;
  ~MapWatch() { XCloseDisplay(dpy_); }

  // Takes the pending events; returns the windows mapped since the last call.
  std::vector<Window> take_maps() {
    std::vector<Window> maps;
    XSync(dpy_, False);
    while (XPending(dpy_) > 0) {
      XEvent ev;
      XNextEvent(dpy_, &ev);
      if (ev.type == MapNotify) maps.push_back(ev.xmap.window);
    }
    return maps;
  }

  std::string title(Window w) {
    char* name = nullptr;
    std::string out;
    if (XFetchName(dpy_, w, &name) && name) out = name;
    if (name) XFree(name);
    return out;
  }

  // What a window manager's close box sends.
  void send_delete_window(Window w) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy_, w, False, NoEventMask, &ev);
    XSync(dpy_, False);
  }

 private:
  Display* dpy_;
};

// The program running as a child process.
class Child {
 public:
  Child(const ProgramCopy& copy, const Launch& launch) {
    std::vector<std::string> env_text = environment(launch);
    std::vector<char*> envp;
    for (std::string& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string exe = launch.exe.empty() ? copy.exe().string() : launch.exe.string();
    const std::string cwd = launch.cwd.string();

    int fds[2] = {-1, -1};
    if (!launch.close_std_streams && pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      // Only async-signal-safe calls from here to exec.
      if (launch.close_std_streams) {
        close(0);
        close(1);
        close(2);
      } else {
        int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, 0);
        dup2(null_fd, 1);
        dup2(fds[1], 2);
        if (null_fd > 2) close(null_fd);
      }
      if (launch.linux32 && personality(PER_LINUX32) == -1) _exit(kNoPersonality);
      if (chdir(cwd.c_str()) != 0) _exit(127);
      char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
      execve(exe.c_str(), argv, envp.data());
      _exit(127);
    }
    if (fds[1] >= 0) close(fds[1]);
    err_fd_ = fds[0];
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (!status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (err_fd_ >= 0) close(err_fd_);
  }

  pid_t pid() const { return pid_; }

  // Waits for the child to end, reading its standard error meanwhile; returns
  // its exit status, or nullopt when it was still running after `timeout_ms`.
  std::optional<int> wait(int timeout_ms = 20000) {
    auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!status_ && Clock::now() < end) {
      drain(20);
      int st = 0;
      if (waitpid(pid_, &st, WNOHANG) == pid_) status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
    if (status_) drain(0);
    return status_;
  }
  bool running() {
    if (status_) return false;
    int st = 0;
    if (waitpid(pid_, &st, WNOHANG) == pid_) {
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      return false;
    }
    return true;
  }
  const std::string& stderr_text() {
    drain(0);
    return err_;
  }

 private:
  static std::vector<std::string> environment(const Launch& launch) {
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
      std::string kv = *e;
      auto eq = kv.find('=');
      if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    for (const auto& [name, value] : launch.env) {
      if (value) {
        vars[name] = *value;
      } else {
        vars.erase(name);
      }
    }
    std::vector<std::string> out;
    for (const auto& [name, value] : vars) out.push_back(name + "=" + value);
    return out;
  }

  void drain(int wait_ms) {
    if (err_fd_ < 0) {
      if (wait_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
      return;
    }
    pollfd p{err_fd_, POLLIN, 0};
    while (poll(&p, 1, wait_ms) > 0) {
      char buf[4096];
      ssize_t n = read(err_fd_, buf, sizeof buf);
      if (n <= 0) {
        close(err_fd_);
        err_fd_ = -1;
        return;
      }
      err_.append(buf, static_cast<std::size_t>(n));
      wait_ms = 0;
    }
  }

  pid_t pid_ = -1;
  int err_fd_ = -1;
  std::optional<int> status_;
  std::string err_;
};

class Startup : public ::testing::Test {
 protected:
  // Starts the copy and expects a failed start: exit status 1, a report on
  // standard error, and no window mapped.  Returns the report.
  std::string expect_fails(const Launch& launch = {}) {
    MapWatch watch;
    Child child(copy_, launch);
    std::optional<int> status = child.wait();
    EXPECT_EQ(status, std::optional<int>(1)) << child.stderr_text();
    std::string report = child.stderr_text();
    EXPECT_FALSE(report.empty()) << "no error report";
    EXPECT_TRUE(watch.take_maps().empty()) << "a failed start showed a window";
    return report;
  }

  // Waits for the main window of `child` to be mapped; returns it.
  std::optional<Window> wait_for_window(MapWatch& watch, Child& child) {
    auto end = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < end && child.running()) {
      for (Window w : watch.take_maps()) {
        if (watch.title(w) == kTitle) return w;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
  }

  // Starts the copy, waits for its window, closes it, and expects exit status 0.
  void expect_starts_and_closes(const Launch& launch = {}) {
    MapWatch watch;
    Child child(copy_, launch);
    std::optional<Window> win = wait_for_window(watch, child);
    ASSERT_TRUE(win) << "no window titled " << kTitle << "; exit status "
                     << child.wait(0).value_or(-1) << "; report: " << child.stderr_text();
    // The window stays up on its own: the event loop is running.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(child.running()) << child.stderr_text();
    if (launch.close_std_streams) check_std_streams_on_null(child.pid());
    watch.send_delete_window(*win);
    EXPECT_EQ(child.wait(), std::optional<int>(0)) << child.stderr_text();
  }

  // A child started without standard streams has them on /dev/null.
  static void check_std_streams_on_null(pid_t pid) {
    for (int fd = 0; fd <= 2; ++fd) {
      std::error_code ec;
      fs::path target = fs::read_symlink(fs::path("/proc") / std::to_string(pid) / "fd" / std::to_string(fd), ec);
      EXPECT_EQ(target, fs::path("/dev/null")) << "fd " << fd << ": " << (ec ? ec.message() : target.string());
    }
  }

  ProgramCopy copy_;
};

TEST_F(Startup, StartsAndExitsWithZeroWhenTheWindowCloses) {
  expect_starts_and_closes();
}

TEST_F(Startup, StartsWithoutStandardStreams) {
  Launch launch;
  launch.close_std_streams = true;
  expect_starts_and_closes(launch);
}

TEST_F(Startup, StartsWithoutTheIcon) {
  copy_.remove("app.ico");
  expect_starts_and_closes();
}

TEST_F(Startup, OwnFoldersWinOverPresetLibraryVariables) {
  Launch launch;
  launch.env["TCL_LIBRARY"] = "/nonexistent/tcl";
  launch.env["TK_LIBRARY"] = "/nonexistent/tk";
  expect_starts_and_closes(launch);
}

TEST_F(Startup, StartsFromAnotherWorkingFolder) {
  // The folders are found beside the executable, not in the working folder.
  Launch launch;
  launch.cwd = fs::temp_directory_path();
  expect_starts_and_closes(launch);
}

TEST_F(Startup, StartsThroughALinkToTheExecutable) {
  // The folders are found beside the executable's final path, not the link's.
  ProgramCopy elsewhere;
  for (const char* part : {"tcl", "tk", "dnd", "velomir_gui"}) elsewhere.remove(part);
  fs::create_symlink(copy_.exe(), elsewhere.dir() / "velomir_gui");
  Launch launch;
  launch.exe = elsewhere.dir() / "velomir_gui";
  expect_starts_and_closes(launch);
}

TEST_F(Startup, FailsWithoutTclFolder) {
  copy_.remove("tcl");
  std::string report = expect_fails();
  EXPECT_TRUE(contains(report, "init.tcl")) << report;
  EXPECT_TRUE(contains(report, (copy_.dir() / "tcl").string())) << report;
}

TEST_F(Startup, FailsWithoutTkFolder) {
  copy_.remove("tk");
  std::string report = expect_fails();
  EXPECT_TRUE(contains(report, "tk.tcl")) << report;
  EXPECT_TRUE(contains(report, (copy_.dir() / "tk").string())) << report;
}

// The system's own script libraries never stand in for missing ones, even
// when the environment names them.
TEST_F(Startup, SystemTclLibraryNeverStandsIn) {
  ASSERT_TRUE(fs::exists("/usr/share/tcltk/tcl8.6/init.tcl"));
  copy_.remove("tcl");
  Launch launch;
  launch.env["TCL_LIBRARY"] = "/usr/share/tcltk/tcl8.6";
  std::string report = expect_fails(launch);
  EXPECT_TRUE(contains(report, "init.tcl")) << report;
}

TEST_F(Startup, SystemTkLibraryNeverStandsIn) {
  ASSERT_TRUE(fs::exists("/usr/share/tcltk/tk8.6/tk.tcl"));
  copy_.remove("tk");
  Launch launch;
  launch.env["TK_LIBRARY"] = "/usr/share/tcltk/tk8.6";
  std::string report = expect_fails(launch);
  EXPECT_TRUE(contains(report, "tk.tcl")) << report;
}

TEST_F(Startup, FailsWithoutDisplay) {
  Launch launch;
  launch.env["DISPLAY"] = std::nullopt;
  std::string report = expect_fails(launch);
  EXPECT_TRUE(contains(report, "display")) << report;
}

#ifdef VELOMIR_WITH_DND

// tkdnd is installed system-wide on this machine (in Tcl's own search path),
// so each of these also proves that it never stands in for the program's copy.
TEST_F(Startup, FailsWithoutTkdndFolder) {
  copy_.remove(copy_.tkdnd());
  EXPECT_TRUE(contains(expect_fails(), kTkdndFailure));
}

TEST_F(Startup, FailsWithoutDndFolder) {
  copy_.remove("dnd");
  EXPECT_TRUE(contains(expect_fails(), kTkdndFailure));
}

TEST_F(Startup, FailsWithTkdndLibraryMissing) {
  for (const auto& e : fs::directory_iterator(copy_.tkdnd())) {
    if (e.path().extension() == ".so") fs::remove(e.path());
  }
  ASSERT_TRUE(fs::exists(copy_.tkdnd() / "pkgIndex.tcl"));
  EXPECT_TRUE(contains(expect_fails(), kTkdndFailure));
}

TEST_F(Startup, FailsWithTkdndLibraryGarbage) {
  int replaced = 0;
  for (const auto& e : fs::directory_iterator(copy_.tkdnd())) {
    if (e.path().extension() != ".so") continue;
    std::ofstream(e.path(), std::ios::trunc) << "not a shared object\n";
    ++replaced;
  }
  ASSERT_GT(replaced, 0);
  EXPECT_TRUE(contains(expect_fails(), kTkdndFailure));
}

TEST_F(Startup, FailsWithBrokenTkdndIndex) {
  std::ofstream(copy_.tkdnd() / "pkgIndex.tcl", std::ios::trunc) << "error {broken index}\n";
  EXPECT_TRUE(contains(expect_fails(), kTkdndFailure));
}

// Under Tcl 8 the "-tcl9" folder is never taken, even as the only one there.
TEST_F(Startup, Tcl8NeverTakesTheTcl9Folder) {
  fs::path tcl9 = copy_.tkdnd();
  tcl9 += "-tcl9";
  fs::rename(copy_.tkdnd(), tcl9);
  EXPECT_TRUE(contains(expect_fails(), kTkdndFailure));
}

TEST_F(Startup, FailsOnProcessorMissingFromThePlatformTable) {
  Launch launch;
  launch.linux32 = true;
  MapWatch watch;
  Child child(copy_, launch);
  std::optional<int> status = child.wait();
  if (status == kNoPersonality) GTEST_SKIP() << "this system refuses the 32-bit personality";
  EXPECT_EQ(status, std::optional<int>(1)) << child.stderr_text();
  EXPECT_TRUE(contains(child.stderr_text(), "Plaform not supported.")) << child.stderr_text();
  EXPECT_FALSE(contains(child.stderr_text(), kTkdndFailure)) << child.stderr_text();
  EXPECT_TRUE(watch.take_maps().empty());
}

#else  // a build without the drop layer never reads dnd/

TEST_F(Startup, StartsWithoutDndFolder) {
  copy_.remove("dnd");
  expect_starts_and_closes();
}

TEST_F(Startup, StartsOnProcessorMissingFromThePlatformTable) {
  copy_.remove("dnd");
  Launch launch;
  launch.linux32 = true;
  expect_starts_and_closes(launch);
}

#endif

// The product constants and the palette, exactly.
TEST(ModuleConstants, NamesVersionAndPalette) {
  EXPECT_EQ(APP_NAME, "Velomir");
  EXPECT_EQ(APP_VERSION, "1.3.2");
  EXPECT_EQ(app_title(), "Velomir v1.3.2");
  EXPECT_EQ(DND_FILES, "DND_Files");
  EXPECT_EQ(BG, "#081321");
  EXPECT_EQ(CARD, "#102139");
  EXPECT_EQ(CARD2, "#142a47");
  EXPECT_EQ(TEXT, "#f7fbff");
  EXPECT_EQ(MUTED, "#9fb4ca");
  EXPECT_EQ(CYAN, "#19d6c5");
  EXPECT_EQ(BLUE, "#359cff");
  EXPECT_EQ(PURPLE, "#775cff");
  EXPECT_EQ(RED, "#ff526d");
}

// BASE is this test program's own folder (start-up ran in its main), links
// resolved, and ICON lies in it.
TEST(ModuleConstants, BaseAndIcon) {
  const fs::path base = fs::canonical(VELOMIR_BIN_DIR);
  EXPECT_EQ(fs::path(start_values().base), base);
  EXPECT_EQ(fs::path(start_values().icon), base / "app.ico");
  EXPECT_EQ(fs::path(start_values().exe_folder), base);
}

// The root of a real App: the drop layer as this build has it, and tkdnd
// loaded from the program's own folder, never from the system's.
class DropLayer : public GuiTest {};

TEST_F(DropLayer, TkdndComesFromTheProgramsFolder) {
#ifdef VELOMIR_WITH_DND
  EXPECT_TRUE(start_values().has_dnd);
  EXPECT_EQ(tk({"package", "present", "tkdnd"}).str(), "2.6");
  const std::string own = (fs::path(start_values().exe_folder) / "dnd" / "tkdnd" / "linux-x64").string();
  int tkdnd_libraries = 0;
  for (const tcl::Obj& entry : tk({"info", "loaded"}).elements()) {
    std::vector<tcl::Obj> file_and_package = entry.elements();
    ASSERT_EQ(file_and_package.size(), 2U);
    if (file_and_package[1].str() != "Tkdnd") continue;
    ++tkdnd_libraries;
    EXPECT_EQ(fs::path(file_and_package[0].str()).parent_path(), fs::path(own));
  }
  EXPECT_EQ(tkdnd_libraries, 1);
  EXPECT_EQ(tk({"llength", tk({"info", "commands", "::tkdnd::drop_target"})}).as_int(), 1);
#else
  EXPECT_FALSE(start_values().has_dnd);
  EXPECT_THROW(tk({"package", "present", "tkdnd"}), tcl::Error);
#endif
  EXPECT_EQ(tk({"winfo", "class", "."}).str(), "Tk");
}

// The platform table and the "-tcl9" rule, for the systems this machine is not.
TEST(TkdndPlatform, EveryRowOfTheTable) {
  struct Case {
    const char* system;
    const char* processor;
    const char* folder;
  };
  const Case cases[] = {
      {"Darwin", "arm64", "osx-arm64"},     {"Darwin", "x86_64", "osx-x64"},   {"Linux", "aarch64", "linux-arm64"},
      {"Linux", "x86_64", "linux-x64"},     {"Windows", "ARM64", "win-arm64"}, {"Windows", "AMD64", "win-x64"},
      {"Windows", "x86", "win-x86"},
      // Names must match exactly, letter case included.
      {"Windows", "amd64", ""},             {"Windows", "x86_64", ""},         {"Linux", "amd64", ""},
      {"Linux", "X86_64", ""},              {"linux", "x86_64", ""},           {"Darwin", "aarch64", ""},
      {"Linux", "arm64", ""},               {"Windows", "IA64", ""},           {"Linux", "i686", ""},
      {"FreeBSD", "x86_64", ""},            {"", "", ""},                      {"Linux", "x86_64 ", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(startup::tkdnd_platform(c.system, c.processor), c.folder)
        << "\"" << c.system << "\" / \"" << c.processor << "\"";
  }
}

TEST(TkdndFolder, Tcl9SuffixOnlyUnderTcl9AndWhenPresent) {
  const std::string base = "/p/dnd/tkdnd";
  auto with_tcl9 = [&](const std::string& p) { return p == base + "/linux-x64-tcl9"; };
  auto without = [](const std::string&) { return false; };
  struct Case {
    const char* version;
    bool tcl9_present;
    const char* folder;
  };
  const Case cases[] = {
      {"8.6", true, "/p/dnd/tkdnd/linux-x64"},        {"8.6", false, "/p/dnd/tkdnd/linux-x64"},
      {"8.7", true, "/p/dnd/tkdnd/linux-x64"},        {"9.0", true, "/p/dnd/tkdnd/linux-x64-tcl9"},
      {"9.0", false, "/p/dnd/tkdnd/linux-x64"},       {"9.1", true, "/p/dnd/tkdnd/linux-x64-tcl9"},
      {"10.0", true, "/p/dnd/tkdnd/linux-x64-tcl9"},  {"9", true, "/p/dnd/tkdnd/linux-x64-tcl9"},
  };
  for (const Case& c : cases) {
    std::string got = c.tcl9_present ? startup::tkdnd_folder(base, "linux-x64", c.version, with_tcl9)
                                     : startup::tkdnd_folder(base, "linux-x64", c.version, without);
    EXPECT_EQ(got, c.folder) << c.version << (c.tcl9_present ? " with" : " without") << " the -tcl9 folder";
  }
}

}  // namespace
}  // namespace velomir::test
