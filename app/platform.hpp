// platform.hpp -- the few operating-system services start-up and placement need.
//
// Each has a Windows form (platform_win.cpp) and a Linux/X11 form
// (platform_linux.cpp); only one is built.
#pragma once

#include <string>

namespace velomir::platform {

// Opens standard input, output and error on the null device where the process
// was started without them, so that writes to them never fail.
void ensure_std_streams();

// The folder of the running executable: its final (link-resolved) path less
// its last component; with `short_form`, on Windows, written in its short
// (8.3) form where the file system keeps one.
std::string executable_folder(bool short_form);

// Joins a folder and a name with the platform's separator.
std::string join(const std::string& folder, const std::string& name);

// Sets an environment variable, replacing any value it had.
void set_env(const std::string& name, const std::string& value);

// "Windows", "Darwin" or "Linux".
std::string system_name();

// The processor name: PROCESSOR_ARCHITECTURE on Windows when set, else what
// the operating system reports ("x86_64", "aarch64", "AMD64", ...).
std::string processor_name();

// The desktop work area in screen pixels, laid out like a Windows RECT.
struct WorkArea {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// Replaces `area` with the work area reported by the desktop and returns true;
// returns false and leaves `area` untouched when there is none to be had.
// `display` is the windowing connection of the main window where the platform
// has one (an X11 Display*), else null.
bool query_work_area(void* display, WorkArea& area);

}  // namespace velomir::platform
