// side_panel.cpp -- the scrollable conversion side panel: quality, lossless
// and metadata options and the output folder, in a canvas that scrolls by
// its scroll bar or by the mouse wheel while the pointer is over it.
#include <algorithm>
#include <cmath>
#include <utility>

#include "app.hpp"
#include "glow_button.hpp"
#include "widgets.hpp"

namespace velomir {
namespace {

using tcl::Obj;

// The panel's content is never narrower than this, however narrow the canvas.
constexpr long long kSideMinWidth = 260;

// The text `qval` shows for the scale's value text: the value truncated
// toward zero, as a whole number ("72.0" gives "72").
std::string quality_text(const Obj& value) {
  return std::to_string(static_cast<long long>(std::trunc(value.as_double())));
}

// Wheel units for a wheel delta: one unit per 120 of delta, toward the top
// for a positive delta, truncated toward zero.
long long wheel_units(long long delta) {
  return static_cast<long long>(std::trunc(-(static_cast<double>(delta) / 120.0)));
}

}  // namespace

void App::_build_side(const std::string& mid) {
  tcl::Interp& t = tk();

  // The scrolling frame: a fixed-width column whose canvas shows `side`.
  const std::string side_outer = child_path(t, mid);
  t.call(
      {"frame", side_outer, "-bg", CARD, "-width", 300, "-highlightthickness", 1, "-highlightbackground", "#244b72"});
  t.call({"pack", side_outer, "-side", "right", "-fill", "y"});
  t.call({"pack", "propagate", side_outer, 0});
  const std::string side_canvas = child_path(t, side_outer);
  t.call({"canvas", side_canvas, "-bg", CARD, "-highlightthickness", 0, "-bd", 0});
  const std::string side_scroll = child_path(t, side_outer);
  t.call({"ttk::scrollbar", side_scroll, "-orient", "vertical", "-command", Obj::list({side_canvas, "yview"})});
  const std::string side = child_path(t, side_canvas);
  t.call({"frame", side, "-bg", CARD});
  const Obj side_win = t.call({side_canvas, "create", "window", 0, 0, "-window", side, "-anchor", "nw"});
  t.call({side_canvas, "configure", "-yscrollcommand", Obj::list({side_scroll, "set"})});
  // The scroll bar first, so that it keeps its width and the canvas takes the rest.
  t.call({"pack", side_scroll, "-side", "right", "-fill", "y"});
  t.call({"pack", side_canvas, "-side", "left", "-fill", "both", "-expand", 1});

  // Scroll region and content width follow every size change of either.
  tcl::Interp* interp = &t;
  const Obj sync_side = t.command0([interp, side_canvas, side_win] {
    interp->call({side_canvas, "configure", "-scrollregion", interp->call({side_canvas, "bbox", "all"})});
    const long long width = interp->call({"winfo", "width", side_canvas}).as_int();
    interp->call({side_canvas, "itemconfigure", side_win, "-width", std::max(kSideMinWidth, width)});
  });
  t.call({"bind", side, "<Configure>", Obj::list({sync_side})});
  t.call({"bind", side_canvas, "<Configure>", Obj::list({sync_side})});

  // The wheel scrolls the panel only while the pointer is over the canvas:
  // entering installs the binding on the tag `all`, leaving removes it.
  const Obj side_wheel = t.command([interp, side_canvas](tcl::Args a) -> Obj {
    if (a.size() != 1) throw tcl::Error("usage: side_wheel delta");
    interp->call({side_canvas, "yview", "scroll", wheel_units(Obj(a[0]).as_int()), "units"});
    return {};
  });
  // X11 Tk reports the wheel as buttons 4 and 5, each notch one step of 120.
#if defined(_WIN32) || defined(__APPLE__)
  const std::vector<std::pair<Obj, Obj>> wheel_events = {{"<MouseWheel>", Obj::list({side_wheel, "%D"})}};
#else
  const std::vector<std::pair<Obj, Obj>> wheel_events = {{"<MouseWheel>", Obj::list({side_wheel, "%D"})},
                                                         {"<Button-4>", Obj::list({side_wheel, 120})},
                                                         {"<Button-5>", Obj::list({side_wheel, -120})}};
#endif
  const Obj enter = t.command0([interp, wheel_events] {
    for (const auto& [event, script] : wheel_events) interp->call({"bind", "all", event, script});
  });
  const Obj leave = t.command0([interp, wheel_events] {
    for (const auto& [event, script] : wheel_events) interp->call({"bind", "all", event, ""});
  });
  t.call({"bind", side_canvas, "<Enter>", Obj::list({enter})});
  t.call({"bind", side_canvas, "<Leave>", Obj::list({leave})});

  // The content, top to bottom.
  packed(t, "label", side,
         {"-text", "⚙  DÖNÜŞÜM AYARLARI", "-bg", CARD, "-fg", TEXT, "-font", font(kUiFontFamily, 11, "bold")},
         {"-anchor", "w", "-padx", 16, "-pady", pads(15, 10)});
  const std::string qr = packed(t, "frame", side, {"-bg", CARD}, {"-fill", "x", "-padx", 16});
  packed(t, "label", qr, {"-text", "Kalite (1–100)", "-bg", CARD, "-fg", TEXT, "-font", font(kUiFontFamily, 9, "bold")},
         {"-side", "left"});
  qval = packed(t, "label", qr, {"-text", "85", "-bg", CARD, "-fg", CYAN, "-font", font(kUiFontFamily, 13, "bold")},
                {"-side", "right"});

  // The scale sets `quality` itself; its command only shows the value.
  const std::string qval_path = qval;
  const Obj show_quality = t.command([interp, qval_path](tcl::Args a) -> Obj {
    if (a.size() != 1) throw tcl::Error("usage: show_quality value");
    interp->call({qval_path, "configure", "-text", quality_text(Obj(a[0]))});
    return {};
  });
  packed(t, "scale", side,
         {"-from",
          60,
          "-to",
          100,
          "-orient",
          "horizontal",
          "-variable",
          kVarQuality,
          "-command",
          Obj::list({show_quality}),
          "-bg",
          CARD,
          "-fg",
          TEXT,
          "-troughcolor",
          "#294665",
          "-activebackground",
          CYAN,
          "-highlightthickness",
          0,
          "-bd",
          0},
         {"-fill", "x", "-padx", 12});

  const std::string tip = packed(t, "frame", side, {"-bg", "#17304d"}, {"-fill", "x", "-padx", 14, "-pady", 8});
  packed(t, "label", tip,
         {"-text", "★  Önerilen: 85", "-bg", "#17304d", "-fg", "#ffd45a", "-font", font(kUiFontFamily, 9, "bold")},
         {"-anchor", "w", "-padx", 10, "-pady", pads(8, 2)});
  packed(t, "label", tip,
         {"-text", "Kalite çok yüksek kalır, dosya boyutu\nciddi biçimde düşer.", "-bg", "#17304d", "-fg", MUTED,
          "-font", font(kUiFontFamily, 8), "-justify", "left"},
         {"-anchor", "w", "-padx", 10, "-pady", pads(0, 8)});

  const std::pair<const char*, std::string_view> boxes[] = {
      {"Tam kayıpsız (daha büyük dosya)", kVarLossless},
      {"ICC / EXIF metadata koru", kVarKeepMetadata},
  };
  for (const auto& [text, variable] : boxes) {
    packed(t, "checkbutton", side,
           {"-text", text, "-variable", variable, "-bg", CARD, "-fg", TEXT, "-selectcolor", CARD2, "-activebackground",
            CARD, "-activeforeground", TEXT, "-font", font(kUiFontFamily, 9)},
           {"-anchor", "w", "-padx", 12, "-pady", 2});
  }

  packed(t, "label", side, {"-text", "📁  ÇIKTI", "-bg", CARD, "-fg", TEXT, "-font", font(kUiFontFamily, 10, "bold")},
         {"-anchor", "w", "-padx", 16, "-pady", pads(15, 6)});
  GlowButton choose(t, side, "ÇIKTI KLASÖRÜ SEÇ", Obj::list({t.command0([this] { choose_output(); })}), "#304b6b");
  t.call({"pack", choose.path(), "-anchor", "w", "-padx", 16});
  out_label = packed(t, "label", side,
                     {"-text", "PNG ile aynı klasör", "-bg", CARD, "-fg", MUTED, "-font", font(kUiFontFamily, 8),
                      "-wraplength", 245, "-justify", "left"},
                     {"-anchor", "w", "-padx", 16, "-pady", 6});
}

}  // namespace velomir
