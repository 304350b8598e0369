// themes.cpp -- the appearance window and its colour themes.
#include "themes.hpp"

#include <vector>

#include "../app/app.hpp"
#include "secondary.hpp"

namespace velomir {
namespace {

// Fixed colours every theme uses.
constexpr std::string_view kThemedText = "#172033";
constexpr std::string_view kConvertBg = "#dc2626";
constexpr std::string_view kConvertActive = "#b91c1c";

// Recolours one widget by its class; other classes stay as they are.
void recolour(tcl::Interp& tk, const tcl::Obj& c, const Theme& theme) {
  const std::string cls = tk.call({"winfo", "class", c}).str();
  if (cls == "Frame") {
    tk.call({c, "configure", "-bg", theme.panel});
  } else if (cls == "Label") {
    tk.call({c, "configure", "-bg", theme.panel, "-fg", kThemedText});
  } else if (cls == "Button") {
    tk.call({c, "configure", "-bg", theme.accent, "-fg", "white", "-activebackground", theme.accent,
             "-activeforeground", "white"});
  }
}

// One row of the appearance window: the theme's name and its button.
void theme_row(App& app, const std::string& host, const Theme& theme) {
  tcl::Interp& t = app.tk();
  const std::string row = child_path(t, host);
  t.call({"frame", row, "-bg", theme.bg, "-highlightthickness", 1, "-highlightbackground", theme.accent});
  t.call({"pack", row, "-fill", "x", "-pady", 5});

  const std::string name = child_path(t, row);
  t.call({"label", name, "-text", theme.name, "-bg", theme.bg, "-fg", kThemedText, "-font",
          font(kUiFontFamily, 10, "bold"), "-padx", 12, "-pady", 11});
  t.call({"pack", name, "-side", "left"});

  App* a = &app;
  const Theme* th = &theme;  // kThemes lives for the whole run
  const std::string button = child_path(t, row);
  t.call({"button", button, "-text", "UYGULA", "-bg", theme.accent, "-fg", "white", "-activebackground",
          theme.accent, "-activeforeground", "white", "-relief", "flat", "-font", font(kUiFontFamily, 9, "bold"),
          "-padx", 16, "-pady", 7});
  // The command goes with its button when the window closes.
  const tcl::Obj cmd = t.window_command0(button, [a, th] { apply(*a, *th); });
  t.call({button, "configure", "-command", tcl::Obj::list({cmd})});
  t.call({"pack", button, "-side", "right", "-padx", 10});
}

}  // namespace

const std::array<Theme, 5> kThemes{{
    {"Buz Mavisi", "#eaf6ff", "#dbeafe", "#2563eb"},
    {"Nane", "#ecfdf5", "#d1fae5", "#059669"},
    {"Lavanta", "#f5f3ff", "#ede9fe", "#7c3aed"},
    {"Şeftali", "#fff7ed", "#ffedd5", "#ea580c"},
    {"Gül", "#fff1f2", "#ffe4e6", "#e11d48"},
}};

void walk(tcl::Interp& tk, const std::string& x, const Theme& theme) {
  const std::vector<tcl::Obj> children = tk.call({"winfo", "children", x}).elements();
  for (const tcl::Obj& c : children) {
    try {
      recolour(tk, c, theme);
    } catch (...) {
      // A widget that cannot take the theme keeps its colours; its children
      // and siblings are still recoloured.
    }
    walk(tk, c.str(), theme);
  }
}

void apply(App& app, const Theme& theme) {
  tcl::Interp& t = app.tk();
  t.call({".", "configure", "-bg", theme.bg});
  walk(t, ".", theme);
  t.call({app.convert_btn, "configure", "-bg", kConvertBg, "-fg", "white", "-activebackground", kConvertActive});
}

void App::show_settings() {
  tcl::Interp& t = tk();
  const std::string win = _simple_window("Ayarlar • Velomir", 680, 500);

  window_header(t, win, "⚙  ARAYÜZ AYARLARI", "#2563eb", 15);

  const std::string host = window_host(t, win, 25, 20);

  const std::string heading = child_path(t, host);
  t.call({"label", heading, "-text", "Arayüz Rengi", "-bg", kSecondaryBg, "-fg", "#0f172a", "-font",
          font(kUiFontFamily, 13, "bold")});
  t.call({"pack", heading, "-anchor", "w"});

  const std::string hint = child_path(t, host);
  t.call({"label", hint, "-text",
          "5 açık renk temasından birini seç. Tema ana arayüz ve buton renklerine birlikte uygulanır.", "-bg",
          kSecondaryBg, "-fg", "#64748b", "-font", font(kUiFontFamily, 10)});
  t.call({"pack", hint, "-anchor", "w", "-pady", tcl::Obj::list({3, 14})});

  for (const Theme& theme : kThemes) theme_row(*this, host, theme);
}

}  // namespace velomir
