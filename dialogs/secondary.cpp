// secondary.cpp -- the modal secondary window and the licence-terms window.
#include "../app/app.hpp"
#include "../app/placement.hpp"

namespace velomir {
namespace {

// The light background every secondary window starts with.
constexpr std::string_view kSecondaryBg = "#f8fafc";

// The terms of use shown by the licence window, exactly as written, blank
// lines at both ends included.
constexpr std::string_view kLicenseTerms =
    "\n\nPNG görsellerini WebP biçimine dönüştürmek ve web için dosya boyutlarını azaltmak amacıyla "
    "kullanılabilir.\n\n ";

}  // namespace

std::string App::_simple_window(const std::string& title, int w, int h) {
  tcl::Interp& t = tk();
  const std::string win = child_path(".");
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

  const std::string header = child_path(win);
  t.call({"label", header, "-text", "◆  Velomir LİSANS", "-bg", "#7c3aed", "-fg", "white", "-font",
          font("Segoe UI", 16, "bold"), "-pady", 16});
  t.call({"pack", header, "-fill", "x"});

  // The terms take whatever height the header and footer leave.
  const std::string terms = child_path(win);
  t.call({"label", terms, "-text", kLicenseTerms, "-bg", kSecondaryBg, "-fg", "#334155", "-font",
          font("Segoe UI", 10), "-justify", "left", "-wraplength", 550, "-padx", 28, "-pady", 28});
  t.call({"pack", terms, "-fill", "both", "-expand", 1});

  const std::string footer = child_path(win);
  t.call({"label", footer, "-text", "Orvanta  •  v" + std::string(APP_VERSION), "-bg", "#ede9fe", "-fg",
          "#6d28d9", "-font", font("Segoe UI", 10, "bold"), "-pady", 12});
  t.call({"pack", footer, "-fill", "x"});
}

}  // namespace velomir
