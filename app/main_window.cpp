// main_window.cpp -- the App constructor: the root becomes the main window,
// placed by the desktop's work area, with the shared state and the styles.
#include <tk.h>

#include "app.hpp"
#include "placement.hpp"
#include "platform.hpp"
#include "widgets.hpp"

namespace velomir {

// Makes the root the main window while it is withdrawn and shows it only once its widgets exist.
// The status variable is set before _build, whose label displays it by name. The bridge is made
// here because it serves the thread that creates it; the destructor closes it when the window
// goes.
App::App() : BaseTk(start_values().has_dnd) {
  tcl::Interp& t = tk();
  t.call({"wm", "withdraw", "."});
  t.call({"wm", "title", ".", app_title()});
  t.call({".", "configure", "-bg", BG});
  try {
    t.call({"wm", "iconbitmap", ".", start_values().icon});
  } catch (const tcl::Error&) {
    // No usable icon: the window goes without one.
  }

  const long long sw = t.call({"winfo", "screenwidth", "."}).as_int();
  const long long sh = t.call({"winfo", "screenheight", "."}).as_int();
  platform::WorkArea area{0, 0, static_cast<int>(sw), static_cast<int>(sh)};
  void* display = nullptr;
#ifndef _WIN32
  display = Tk_Display(Tk_MainWindow(t.raw()));
#endif
  platform::query_work_area(display, area);  // leaves the whole screen when it fails
  t.call({"wm", "geometry", ".", main_window_geometry(area)});
  t.call({"wm", "minsize", ".", 900, 620});

  files = std::make_shared<FileQueue>();
  t.set_var(kVarOutputDir, "");
  t.set_var(kVarStatus, "Hazır");
  t.set_var(kVarQuality, 85);
  t.set_var(kVarLossless, 0);
  t.set_var(kVarKeepMetadata, 0);
  bridge = GuiBridge::create();

  _style();
  _build();
  // Lets Tk work out the layout while the window is still withdrawn, so that it does not appear
  // half laid out.
  t.call({"update", "idletasks"});
  t.call({"wm", "deiconify", "."});
  t.call({"raise", "."});
}

App::~App() {
  // Runs before ~BaseTk deletes the interpreter, so postings are refused by then and a worker
  // waiting in ask() wakes with BridgeClosed.
  if (bridge) bridge->close();
}

void App::_style() {
  tcl::Interp& t = tk();
  // ttk keeps style settings per theme, so the theme is chosen before anything is configured.
  t.call({"ttk::style", "theme", "use", "clam"});
  t.call({"ttk::style", "configure", "Treeview", "-background", CARD, "-fieldbackground", CARD, "-foreground",
          TEXT, "-rowheight", 32, "-borderwidth", 0, "-font", font(kUiFontFamily, 9)});
  t.call({"ttk::style", "configure", "Treeview.Heading", "-background", "#1b3658", "-foreground", TEXT,
          "-relief", "flat", "-font", font(kUiFontFamily, 9, "bold")});
  t.call({"ttk::style", "map", "Treeview", "-background", tcl::Obj::list({"selected", "#1e6385"})});
  t.call({"ttk::style", "configure", "TProgressbar", "-troughcolor", "#18314e", "-background", CYAN,
          "-bordercolor", BG, "-lightcolor", CYAN, "-darkcolor", CYAN});
}

}  // namespace velomir
