// popup.cpp -- the modal message window.
#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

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

// Removes `script` from the scripts that `tag` runs for `event`, where
// `bind tag event +script` put it; the other scripts there stay as they are.
void unbind_script(tcl::Interp& t, const std::string& tag, std::string_view event, const std::string& script) {
  const std::string scripts = t.call({"bind", tag, event}).str();
  std::string kept;
  std::size_t start = 0;
  while (start <= scripts.size()) {
    std::size_t end = scripts.find('\n', start);
    if (end == std::string::npos) end = scripts.size();
    const std::string_view line = std::string_view(scripts).substr(start, end - start);
    if (line != script) {
      if (!kept.empty()) kept += '\n';
      kept += line;
    }
    start = end + 1;
  }
  if (kept != scripts) t.call({"bind", tag, event, kept});
}

// How many message windows have opened so far (GUI thread only): a window
// waiting for its grab gives way to any that opened after it.
unsigned long windows_opened = 0;

// Takes the grab for the message window `win` as soon as it can be had,
// after `grab set` failed when the window was made.  That happens when a
// mouse button is down: Tk then makes the grab global until the button is
// released, and X refuses a global grab for a window that is not viewable
// yet.  The grab is tried again when the window is mapped and when it
// becomes visible, and on each button release the program sees, after
// which a local grab no longer needs the X server's.  Retrying ends once
// the window holds the grab, once another window does, or once a later
// message window has opened: the newest window's grab is never taken back,
// not even after it has closed.  The command that retries goes with the
// window: its own <Destroy> binding removes the bindings and then the
// command (not Interp::window_command, whose command Tk deletes before any
// <Destroy> binding runs).
void grab_when_possible(tcl::Interp& t, const std::string& win) {
  const std::string name = "::velomir_popup_grab" + win;
  const tcl::Obj command(name);
  const std::string on_release = tcl::Obj::list({command, "release"}).str();
  tcl::Interp* interp = &t;
  const auto stop = [interp, win, on_release] {
    interp->call({"bind", win, "<Map>", ""});
    interp->call({"bind", win, "<Visibility>", ""});
    unbind_script(*interp, "all", "<ButtonRelease>", on_release);
  };
  const unsigned long opened = windows_opened;
  t.command(
      [interp, win, name, stop, opened](tcl::Args a) -> tcl::Obj {
        // "viewable W", "release" or "destroyed W"; W may be a child of the
        // window, whose events its bindings see as well.
        if (a.empty()) return {};
        if (a.size() > 1 && tcl::Obj(a[1]).str() != win) return {};
        if (tcl::Obj(a[0]).str() == "destroyed") {
          interp->delete_command(name);
          stop();
          return {};
        }
        const std::string holder = interp->call({"grab", "current", win}).str();
        if (holder.empty() && opened == windows_opened) {
          try {
            interp->call({"grab", "set", win});
          } catch (const tcl::Error&) {
            return {};  // not yet: a later event tries again
          }
        }
        stop();
        return {};
      },
      name);
  t.call({"bind", win, "<Map>", tcl::Obj::list({command, "viewable", "%W"})});
  t.call({"bind", win, "<Visibility>", tcl::Obj::list({command, "viewable", "%W"})});
  t.call({"bind", "all", "<ButtonRelease>", "+" + on_release});
  t.call({"bind", win, "<Destroy>", tcl::Obj::list({command, "destroyed", "%W"})});
}

}  // namespace

void App::popup(const std::string& title, const std::string& msg, const std::string& kind) {
  tcl::Interp& t = tk();
  ++windows_opened;
  const std::string win = child_path(t, ".");
  t.call({"toplevel", win});
  t.call({"wm", "title", win, title});
  t.call({win, "configure", "-bg", BG});
  t.call({"wm", "transient", win, "."});
  try {
    t.call({"grab", "set", win});
  } catch (const tcl::Error&) {
    // A mouse button is down; the window is built all the same.
    grab_when_possible(t, win);
  }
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
      {"label", symbol, "-text", kind_symbol(kind), "-bg", CARD, "-fg", color, "-font", font(kUiFontFamily, 28, "bold")});
  t.call({"pack", symbol, "-pady", pads(18, 4)});

  const std::string heading = child_path(t, body);
  t.call({"label", heading, "-text", title, "-bg", CARD, "-fg", TEXT, "-font", font(kUiFontFamily, 13, "bold")});
  t.call({"pack", heading});

  const std::string message = child_path(t, body);
  t.call({"label", message, "-text", msg, "-bg", CARD, "-fg", MUTED, "-font", font(kUiFontFamily, 9), "-wraplength", 380,
          "-justify", "center"});
  t.call({"pack", message, "-pady", 8});

  // Both closing actions destroy the window, which ends its grab.
  const tcl::Obj close = tcl::Obj::list({"destroy", win});
  GlowButton ok(t, body, "TAMAM", close, color, "#07131a");
  t.call({"pack", ok.path(), "-pady", pads(3, 12)});

  t.call({"bind", win, "<Return>", close});
}

}  // namespace velomir
