// platform_linux.cpp -- operating-system services on Linux with X11.
#include "platform.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <vector>

namespace velomir::platform {

void ensure_std_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    int n = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (n >= 0 && n != fd) {
      dup2(n, fd);
      close(n);
    }
  }
}

std::string executable_folder(bool /*short_form*/) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
  if (ec) throw std::runtime_error("cannot find the program's own folder: " + ec.message());
  return exe.parent_path().string();
}

std::string join(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

void set_env(const std::string& name, const std::string& value) {
  setenv(name.c_str(), value.c_str(), 1);
}

std::string system_name() {
  struct utsname u {};
  if (uname(&u) == 0) return u.sysname;
  return "Linux";
}

std::string processor_name() {
  struct utsname u {};
  if (uname(&u) == 0) return u.machine;
  return {};
}

// The EWMH work area: _NET_WORKAREA holds four CARDINALs (x, y, width,
// height) per desktop; the entry of _NET_CURRENT_DESKTOP is the one in force.
bool query_work_area(void* display, WorkArea& area) {
  auto* dpy = static_cast<Display*>(display);
  if (!dpy) return false;
  Window root = DefaultRootWindow(dpy);

  auto read_cardinals = [&](const char* name, std::vector<long>& out) {
    Atom prop = XInternAtom(dpy, name, True);
    if (prop == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    int rc = XGetWindowProperty(dpy, root, prop, 0, 1024, False, XA_CARDINAL, &type, &format, &count,
                                &after, &data);
    bool ok = rc == Success && type == XA_CARDINAL && format == 32 && data != nullptr;
    if (ok) {
      auto* values = reinterpret_cast<long*>(data);  // format 32 comes as longs
      out.assign(values, values + count);
    }
    if (data) XFree(data);
    return ok;
  };

  // Format-32 items arrive as longs holding 32-bit CARDINALs (Xlib sign-extends
  // them); the low 32 bits are the value.
  auto u32 = [](long v) { return static_cast<std::uint32_t>(v); };
  auto s32 = [](long v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); };

  std::vector<long> workarea;
  if (!read_cardinals("_NET_WORKAREA", workarea) || workarea.size() < 4) return false;
  std::size_t desktop = 0;
  std::vector<long> current;
  if (read_cardinals("_NET_CURRENT_DESKTOP", current) && !current.empty()) {
    desktop = u32(current[0]);
  }
  if (desktop >= workarea.size() / 4) desktop = 0;
  // x and y are signed (a negative origin arrives in two's complement); a
  // width or height that is zero or whose far edge leaves the 32-bit range
  // is no work area.
  const long long x = s32(workarea[desktop * 4 + 0]);
  const long long y = s32(workarea[desktop * 4 + 1]);
  const long long w = u32(workarea[desktop * 4 + 2]);
  const long long h = u32(workarea[desktop * 4 + 3]);
  const long long int_max = std::numeric_limits<int>::max();
  if (w <= 0 || h <= 0 || x + w > int_max || y + h > int_max) return false;
  area.left = static_cast<int>(x);
  area.top = static_cast<int>(y);
  area.right = static_cast<int>(x + w);
  area.bottom = static_cast<int>(y + h);
  return true;
}

}  // namespace velomir::platform
