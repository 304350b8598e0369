// secondary.cpp -- the modal secondary window and the licence-terms window.
#include "secondary.hpp"

#include "../app/app.hpp"
#include "../app/placement.hpp"

namespace velomir {
namespace {

// The terms of use shown by the licence window, exactly as written, blank
// lines at both ends included.
constexpr std::string_view kLicenseTerms =
    "\n\nPNG görsellerini WebP biçimine dönüştürmek ve web için dosya boyutlarını azaltmak amacıyla "
    "kullanılabilir.\n\n ";

}  // namespace

void window_header(tcl::Interp& tk, const std::string& win, std::string_view text, std::string_view bg, int pady) {
  const std::string header = child_path(tk, win);
  tk.call({"label", header, "-text", text, "-bg", bg, "-fg", "white", "-font", font(kUiFontFamily, 16, "bold"), "-pady",
           pady});
  tk.call({"pack", header, "-fill", "x"});
}

std::string window_host(tcl::Interp& tk, const std::string& win, int padx, int pady) {
  const std::string host = child_path(tk, win);
  tk.call({"frame", host, "-bg", kSecondaryBg});
  tk.call({"pack", host, "-fill", "both", "-expand", 1, "-padx", padx, "-pady", pady});
  return host;
}

std::string App::_simple_window(const std::string& title, int w, int h) {
  tcl::Interp& t = tk();
  const std::string win = child_path(t, ".");
  t.call({"toplevel", win});
  t.call({"wm", "title", win, title});
  t.call({win, "configure", "-bg", kSecondaryBg});
  t.call({"wm", "transient", win, "."});
  t.call({"grab", "set", win});

  // The main window's size and position must be current before it is read;
  // the new window stays withdrawn while it is sized so it never flashes at
  // the toolkit's default place.
  t.call({"update", "idletasks"});
  t.call({"wm", "withdraw", win});
  t.call({"wm", "geometry", win, std::to_string(w) + "x" + std::to_string(h)});
  t.call({"update", "idletasks"});

  // Centred on the main window's inside; the queries run in this order.
  const long long rootx = t.call({"winfo", "rootx", "."}).as_int();
  const long long width = t.call({"winfo", "width", "."}).as_int();
  const long long rooty = t.call({"winfo", "rooty", "."}).as_int();
  const long long height = t.call({"winfo", "height", "."}).as_int();
  t.call({"wm", "geometry", win, secondary_geometry(w, h, rootx, rooty, width, height)});

  t.call({"wm", "deiconify", win});
  t.call({"raise", win});
  t.call({"focus", "-force", win});
  return win;
}

void App::show_license() {
  tcl::Interp& t = tk();
  const std::string win = _simple_window("Lisans • Velomir", 620, 400);

  window_header(t, win, "◆  Velomir LİSANS", "#7c3aed", 16);

  // The terms take whatever height the header and footer leave.
  const std::string terms = child_path(t, win);
  t.call({"label", terms, "-text", kLicenseTerms, "-bg", kSecondaryBg, "-fg", "#334155", "-font",
          font(kUiFontFamily, 10), "-justify", "left", "-wraplength", 550, "-padx", 28, "-pady", 28});
  t.call({"pack", terms, "-fill", "both", "-expand", 1});

  const std::string footer = child_path(t, win);
  t.call({"label", footer, "-text", "Orvanta  •  v" + std::string(APP_VERSION), "-bg", "#ede9fe", "-fg",
          "#6d28d9", "-font", font(kUiFontFamily, 10, "bold"), "-pady", 12});
  t.call({"pack", footer, "-fill", "x"});
}

}  // namespace velomir
