// startup.cpp -- start-up before the main window: streams, the toolkit's
// environment, the drop layer, BASE and ICON.
#include "startup.hpp"

#include <tcl.h>

#include <stdexcept>

#include "constants.hpp"
#include "platform.hpp"

namespace velomir {
namespace {
StartValues g_start;
}  // namespace

const StartValues& start_values() { return g_start; }

std::string app_title() { return std::string(APP_NAME) + " v" + std::string(APP_VERSION); }

namespace startup {

bool setup_drop_layer() {
#ifdef VELOMIR_WITH_DND
  return true;
#else
  return false;
#endif
}

std::string tkdnd_platform(const std::string& system, const std::string& processor) {
  struct Row {
    const char* system;
    const char* processor;
    const char* folder;
  };
  static const Row kTable[] = {
      {"Darwin", "arm64", "osx-arm64"},   {"Darwin", "x86_64", "osx-x64"},  {"Linux", "aarch64", "linux-arm64"},
      {"Linux", "x86_64", "linux-x64"},   {"Windows", "ARM64", "win-arm64"}, {"Windows", "AMD64", "win-x64"},
      {"Windows", "x86", "win-x86"},
  };
  for (const Row& r : kTable) {
    if (system == r.system && processor == r.processor) return r.folder;
  }
  return {};
}

std::string tkdnd_folder(const std::string& base_dir, const std::string& platform,
                         const std::string& tcl_version,
                         const std::function<bool(const std::string&)>& is_dir) {
  // The major version is the part before the first full stop.
  const std::string major_text = tcl_version.substr(0, tcl_version.find('.'));
  const int major = std::stoi(major_text);
  if (major >= 9) {
    std::string tcl9 = platform::join(base_dir, platform + "-tcl9");
    if (is_dir(tcl9)) return tcl9;
  }
  return platform::join(base_dir, platform);
}

void prepare(const char* argv0) {
  platform::ensure_std_streams();
  // The toolkit reads its script libraries only from beside the executable.
  g_start.exe_folder = platform::executable_folder(/*short_form=*/true);
  platform::set_env("TCL_LIBRARY", platform::join(g_start.exe_folder, "tcl"));
  platform::set_env("TK_LIBRARY", platform::join(g_start.exe_folder, "tk"));
  Tcl_FindExecutable(argv0);
  g_start.has_dnd = setup_drop_layer();
  g_start.base = platform::executable_folder(/*short_form=*/false);
  g_start.icon = platform::join(g_start.base, "app.ico");
}

}  // namespace startup
}  // namespace velomir
