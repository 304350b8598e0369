// constants.hpp -- the product constants, the colour palette and the values
// start-up settles once for the whole run.
#pragma once

#include <string>
#include <string_view>

#include "version.hpp"  // written by the build

namespace velomir {

inline constexpr std::string_view APP_NAME = "Velomir";
inline constexpr std::string_view APP_VERSION = VELOMIR_VERSION;

// The palette.  Themes recolour widgets directly and never change these.
inline constexpr std::string_view BG = "#081321";
inline constexpr std::string_view CARD = "#102139";
inline constexpr std::string_view CARD2 = "#142a47";
inline constexpr std::string_view TEXT = "#f7fbff";
inline constexpr std::string_view MUTED = "#9fb4ca";
inline constexpr std::string_view CYAN = "#19d6c5";
inline constexpr std::string_view BLUE = "#359cff";
inline constexpr std::string_view PURPLE = "#775cff";
inline constexpr std::string_view RED = "#ff526d";

// The font family of every text in the program's windows, and of the
// header's logo glyph; sizes and weights are given where each is used.
inline constexpr std::string_view kUiFontFamily = "Segoe UI";
inline constexpr std::string_view kSymbolFontFamily = "Segoe UI Symbol";

// The tkdnd type for lists of files.
inline constexpr std::string_view DND_FILES = "DND_Files";

// Settled by start-up before the main window exists; read-only afterwards.
struct StartValues {
  std::string exe_folder;  // the folder the toolkit's own files are found in
  std::string base;        // BASE: the executable's folder, links resolved
  std::string icon;        // ICON: BASE joined with "app.ico"
  bool has_dnd = false;    // HAS_DND: the drop layer could be set up
};
const StartValues& start_values();

// The whole title of the main window: APP_NAME, " v" and APP_VERSION.
std::string app_title();

}  // namespace velomir
