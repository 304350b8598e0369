// popup.cpp -- the modal message window.
#include <exception>

#include "app.hpp"
#include "glow_button.hpp"
#include "placement.hpp"
#include "widgets.hpp"

namespace velomir {
namespace {

constexpr int kPopupWidth = 430;
constexpr int kPopupHeight = 205;

// The colour of a kind: the strip, the symbol and the button's base.
std::string_view kind_color(const std::string& kind) {
  if (kind == "info") return CYAN;
  if (kind == "warn") return "#ffc857";
  if (kind == "error") return RED;
  return CYAN;
}

// The symbol of a kind: the tick only for "info".
std::string_view kind_symbol(const std::string& kind) { return kind == "info" ? "✓" : "!"; }

}  // namespace

void App::popup(const std::string& title, const std::string& msg, const std::string& kind) {
  tcl::Interp& t = tk();
  const std::string win = child_path(t, ".");
  t.call({"toplevel", win});
  t.call({"wm", "title", win, title});
  t.call({win, "configure", "-bg", BG});
  t.call({"wm", "transient", win, "."});
  t.call({"grab", "set", win});
  t.call({"wm", "resizable", win, 0, 0});
  try {
    t.call({"wm", "iconbitmap", win, start_values().icon});
  } catch (const std::exception&) {
    // No usable icon: the window goes without one.
  }

  // Sized first, so that the centring below reads a settled main window.
  t.call({"wm", "geometry", win, std::to_string(kPopupWidth) + "x" + std::to_string(kPopupHeight)});
  t.call({"update", "idletasks"});
  // On the main window's outer position and inside size, in this order.
  const long long x = t.call({"winfo", "x", "."}).as_int();
  const long long width = t.call({"winfo", "width", "."}).as_int();
  const long long y = t.call({"winfo", "y", "."}).as_int();
  const long long height = t.call({"winfo", "height", "."}).as_int();
  t.call({"wm", "geometry", win, popup_geometry(x, y, width, height)});

  const std::string_view color = kind_color(kind);
  const std::string strip = child_path(t, win);
  t.call({"frame", strip, "-bg", color, "-height", 5});
  t.call({"pack", strip, "-fill", "x"});

  const std::string body = child_path(t, win);
  t.call({"frame", body, "-bg", CARD});
  t.call({"pack", body, "-fill", "both", "-expand", 1, "-padx", 2, "-pady", 2});

  const std::string symbol = child_path(t, body);
  t.call(
      {"label", symbol, "-text", kind_symbol(kind), "-bg", CARD, "-fg", color, "-font", font("Segoe UI", 28, "bold")});
  t.call({"pack", symbol, "-pady", pads(18, 4)});

  const std::string heading = child_path(t, body);
  t.call({"label", heading, "-text", title, "-bg", CARD, "-fg", TEXT, "-font", font("Segoe UI", 13, "bold")});
  t.call({"pack", heading});

  const std::string message = child_path(t, body);
  t.call({"label", message, "-text", msg, "-bg", CARD, "-fg", MUTED, "-font", font("Segoe UI", 9), "-wraplength", 380,
          "-justify", "center"});
  t.call({"pack", message, "-pady", 8});

  // Both closing actions destroy the window, which ends its grab.
  const tcl::Obj close = tcl::Obj::list({"destroy", win});
  GlowButton ok(t, body, "TAMAM", close, color, "#07131a");
  t.call({"pack", ok.path(), "-pady", pads(3, 12)});

  t.call({"bind", win, "<Return>", close});
}

}  // namespace velomir
