// layout.cpp -- the main window's widgets: header, action bar, drop zone,
// footer, progress row and file list.  The side panel follows in
// side_panel.cpp.
#include <ctime>
#include <functional>

#include "app.hpp"
#include "glow_button.hpp"
#include "widgets.hpp"

namespace velomir {
namespace {

using tcl::Obj;

// Today's local date as "dd.mm.yyyy".
std::string local_date() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char text[16] = "";
  std::strftime(text, sizeof text, "%d.%m.%Y", &local);
  return text;
}

}  // namespace

void App::_build() {
  tcl::Interp& t = tk();
  auto action = [&t, this](void (App::*op)()) { return Obj::list({t.command0([this, op] { (this->*op)(); })}); };

  // The six areas, each made at the start of its own part below, top to
  // bottom in the order of the pack calls.  The footer is packed fourth
  // against the bottom edge, so the progress row, packed after it against
  // the top, sits between the drop zone and the middle area, which takes all
  // the height left.
  //
  // Header.
  const std::string head = packed(t, "frame", ".", {"-bg", BG}, {"-fill", "x", "-padx", 22, "-pady", pads(16, 8)});
  packed(t, "label", head, {"-text", "▣", "-bg", BG, "-fg", CYAN, "-font", font(kSymbolFontFamily, 26, "bold")},
         {"-side", "left", "-padx", pads(0, 9)});
  packed(t, "label", head, {"-text", "Velomir", "-bg", BG, "-fg", TEXT, "-font", font(kUiFontFamily, 24, "bold")},
         {"-side", "left"});
  packed(t, "label", head, {"-text", " QOR", "-bg", BG, "-fg", CYAN, "-font", font(kUiFontFamily, 24, "bold")},
         {"-side", "left"});
  packed(t, "label", head,
         {"-text", " v" + std::string(APP_VERSION), "-bg", BG, "-fg", "#d985ff", "-font", font(kUiFontFamily, 14, "bold")},
         {"-side", "left", "-pady", pads(7, 0)});

  // Action bar: three buttons from the left edge, then three from the right
  // edge, so that on screen the last of them is the leftmost of the three.
  const std::string actions = packed(t, "frame", ".", {"-bg", BG}, {"-fill", "x", "-padx", 22, "-pady", pads(4, 10)});
  struct ActionButton {
    const char* text;
    void (App::*op)();
    std::string_view base;
    std::string_view hover;  // empty: the button's default
    std::vector<Obj> pack;
  };
  const ActionButton buttons[] = {
      {"＋  PNG EKLE", &App::add_files, "#0dcf9a", {}, {"-side", "left", "-padx", pads(0, 8)}},
      {"▣  KLASÖR EKLE", &App::add_folder, PURPLE, {}, {"-side", "left", "-padx", pads(0, 8)}},
      {"✕  TEMİZLE", &App::clear_files, "#334a68", RED, {"-side", "left"}},
      {"ℹ  HAKKINDA", &App::show_about, "#d97706", {}, {"-side", "right", "-padx", pads(8, 0)}},
      {"⚙  AYARLAR", &App::show_settings, "#2563eb", {}, {"-side", "right", "-padx", pads(8, 0)}},
      {"◆  LİSANS", &App::show_license, "#7c3aed", {}, {"-side", "right", "-padx", pads(8, 0)}},
  };
  for (const ActionButton& b : buttons) {
    std::vector<ButtonOption> options;
    if (!b.hover.empty()) options.emplace_back("hover", Obj(b.hover));
    GlowButton button(t, actions, b.text, action(b.op), b.base, "white", options);
    std::vector<Obj> pack{"pack", button.path()};
    pack.insert(pack.end(), b.pack.begin(), b.pack.end());
    t.call(pack);
  }

  // Drop zone: its text sits in the middle of the fixed-height zone.
  drop = packed(t, "frame", ".",
                {"-bg", CARD2, "-highlightthickness", 2, "-highlightbackground", "#2d74b7", "-height", 82},
                {"-fill", "x", "-padx", 22, "-pady", pads(0, 10)});
  t.call({"pack", "propagate", drop, 0});
  drop_label = child_path(t, drop);
  t.call({"label", drop_label, "-text", "⬆  PNG DOSYALARINI BURAYA SÜRÜKLEYİP BIRAK\nveya yukarıdaki butonlardan seç",
          "-bg", CARD2, "-fg", TEXT, "-font", font(kUiFontFamily, 11, "bold"), "-justify", "center"});
  t.call({"pack", drop_label, "-expand", 1});
  if (start_values().has_dnd) {
    // tkdnd substitutes %D with the dropped paths as one list word.
    const Obj on_drop_cmd = t.command([this](tcl::Args a) -> Obj {
      if (a.size() != 1) throw tcl::Error("usage: drop paths");
      on_drop(Obj(a[0]));
      return {};
    });
    for (const std::string& target : {drop, drop_label}) {
      t.call({"tkdnd::drop_target", "register", target, DND_FILES});
      t.call({"bind", target, "<<Drop>>", Obj::list({on_drop_cmd, "%D"})});
    }
  }

  // Footer: the date of the day the window was built, the site name centred
  // whatever the ends take, and the product with its version.
  const std::string foot = packed(
      t, "frame", ".", {"-bg", "#0d1d31", "-height", 46, "-highlightthickness", 1, "-highlightbackground", "#173755"},
      {"-fill", "x", "-side", "bottom", "-padx", 22, "-pady", pads(4, 10)});
  t.call({"pack", "propagate", foot, 0});
  packed(t, "label", foot,
         {"-text", "📅  " + local_date(), "-bg", "#0d1d31", "-fg", MUTED, "-font", font(kUiFontFamily, 9, "bold")},
         {"-side", "left", "-padx", 15});
  const std::string site = child_path(t, foot);
  t.call(
      {"label", site, "-text", "Orvanta", "-bg", "#0d1d31", "-fg", TEXT, "-font", font(kUiFontFamily, 11, "bold italic")});
  t.call({"place", site, "-relx", 0.5, "-rely", 0.5, "-anchor", "center"});
  packed(t, "label", foot, {"-text", app_title(), "-bg", "#0d1d31", "-fg", MUTED, "-font", font(kUiFontFamily, 9, "bold")},
         {"-side", "right", "-padx", 15});

  // Progress row: the bar and the status line take what the button leaves.
  const std::string bottom_action =
      packed(t, "frame", ".", {"-bg", BG, "-height", 62}, {"-fill", "x", "-padx", 22, "-pady", pads(2, 6)});
  t.call({"pack", "propagate", bottom_action, 0});
  const std::string prog = packed(t, "frame", bottom_action, {"-bg", BG},
                                  {"-side", "left", "-fill", "both", "-expand", 1, "-padx", pads(0, 14), "-pady", 8});
  progress = child_path(t, prog);
  t.call({"ttk::progressbar", progress, "-mode", "determinate"});
  t.call({"pack", progress, "-fill", "x", "-pady", pads(6, 0)});
  packed(t, "label", prog, {"-textvariable", kVarStatus, "-bg", BG, "-fg", MUTED, "-font", font(kUiFontFamily, 9)},
         {"-anchor", "w", "-pady", pads(5, 0)});
  GlowButton convert(t, bottom_action, "↻  WEBP’YE DÖNÜŞTÜR", action(&App::start_convert), "#e53935", "white",
                     {{"-padx", Obj(28)}, {"-pady", Obj(15)}});
  convert_btn = convert.path();
  t.call({"pack", convert_btn, "-side", "right", "-fill", "y", "-pady", 4});

  // Middle area: the file-list panel takes the width the side panel leaves.
  const std::string mid = packed(t, "frame", ".", {"-bg", BG}, {"-fill", "both", "-expand", 1, "-padx", 22});
  const std::string lf =
      packed(t, "frame", mid, {"-bg", CARD, "-highlightthickness", 1, "-highlightbackground", "#244b72"},
             {"-side", "left", "-fill", "both", "-expand", 1, "-padx", pads(0, 12)});
  packed(t, "label", lf, {"-text", "DOSYALAR", "-bg", CARD, "-fg", TEXT, "-font", font(kUiFontFamily, 11, "bold")},
         {"-anchor", "w", "-padx", 14, "-pady", pads(11, 5)});
  tree = child_path(t, lf);
  t.call({"ttk::treeview", tree, "-columns", Obj::list({"size", "state"}), "-show", Obj::list({"tree", "headings"}),
          "-selectmode", "extended"});
  t.call({tree, "heading", "#0", "-text", "Dosya Adı"});
  t.call({tree, "heading", "size", "-text", "PNG Boyutu"});
  t.call({tree, "heading", "state", "-text", "Sonuç"});
  t.call({tree, "column", "#0", "-width", 430});
  t.call({tree, "column", "size", "-width", 105, "-anchor", "e"});
  t.call({tree, "column", "state", "-width", 170, "-anchor", "center"});
  t.call({"pack", tree, "-fill", "both", "-expand", 1, "-padx", 10, "-pady", pads(0, 10)});

  _build_side(mid);
}

}  // namespace velomir
