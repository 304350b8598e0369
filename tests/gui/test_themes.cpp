// test_themes.cpp -- the appearance window and the colour themes, applied
// through its real "UYGULA" buttons over the real main window.
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "dialog_test.hpp"

namespace velomir::test {
namespace {

namespace fs = std::filesystem;

struct ThemeRow {
  const char* name;
  const char* bg;
  const char* panel;
  const char* accent;
};
const ThemeRow kRows[] = {
    {"Buz Mavisi", "#eaf6ff", "#dbeafe", "#2563eb"}, {"Nane", "#ecfdf5", "#d1fae5", "#059669"},
    {"Lavanta", "#f5f3ff", "#ede9fe", "#7c3aed"},    {"Şeftali", "#fff7ed", "#ffedd5", "#ea580c"},
    {"Gül", "#fff1f2", "#ffe4e6", "#e11d48"},
};
enum { kBuz, kNane, kLavanta, kSeftali, kGul };

// Every option of one widget with its current value.
using Options = std::map<std::string, std::string>;
struct Widget {
  std::string cls;
  Options opts;
};
using Snapshot = std::map<std::string, Widget>;

class Themes : public DialogTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // Keep the pointer off every hover button: the main window sits at
    // 400,240 on the test screen, the pointer goes above and left of it.
    update();
    tk({"event", "generate", ".", "<Motion>", "-warp", 1, "-x", -60, "-y", -60});
    update();
  }

  // Every widget under `root`, parents before children.
  std::vector<std::string> tree_under(const std::string& root) {
    std::vector<std::string> out;
    for (const tcl::Obj& c : tk({"winfo", "children", root}).elements()) {
      out.push_back(c.str());
      for (std::string& d : tree_under(c.str())) out.push_back(std::move(d));
    }
    return out;
  }
  Options options_of(const std::string& w) {
    Options o;
    for (const tcl::Obj& spec : tk({w, "configure"}).elements()) {
      std::vector<tcl::Obj> e = spec.elements();
      if (e.size() == 5) o[e[0].str()] = e[4].str();  // aliases (-bg) have two
    }
    return o;
  }
  Snapshot snapshot(const std::string& root = ".") {
    Snapshot s;
    for (const std::string& w : tree_under(root)) {
      s[w] = Widget{tk({"winfo", "class", w}).str(), options_of(w)};
    }
    return s;
  }

  // What a theme must have changed on one widget of `before`.
  Options themed(const std::string& path, const Widget& w, const ThemeRow& t) {
    Options o = w.opts;
    if (w.cls == "Frame") {
      o["-background"] = t.panel;
    } else if (w.cls == "Label") {
      o["-background"] = t.panel;
      o["-foreground"] = "#172033";
    } else if (w.cls == "Button") {
      o["-background"] = t.accent;
      o["-foreground"] = "white";
      o["-activebackground"] = t.accent;
      o["-activeforeground"] = "white";
      if (path == app().convert_btn) {
        o["-background"] = "#dc2626";
        o["-activebackground"] = "#b91c1c";
      }
    }
    return o;
  }
  // Every widget of `before` carries exactly the theme's changes.
  void expect_themed(const Snapshot& before, const ThemeRow& t) {
    for (const auto& [path, w] : before) {
      EXPECT_EQ(options_of(path), themed(path, w, t)) << path << " (" << w.cls << ")";
    }
  }


  // The appearance window's parts, found by their place in the packing.
  struct Settings {
    std::string win, header, host, heading, hint;
    std::vector<std::string> rows, names, buttons;
  };
  Settings open_settings() {
    Settings s;
    app().show_settings();
    s.win = newest_toplevel();
    std::vector<std::string> top = slaves(s.win);
    EXPECT_EQ(top.size(), 2u);
    if (top.size() != 2u) return s;
    s.header = top[0];
    s.host = top[1];
    std::vector<std::string> in_host = slaves(s.host);
    EXPECT_EQ(in_host.size(), 7u);
    if (in_host.size() != 7u) return s;
    s.heading = in_host[0];
    s.hint = in_host[1];
    for (std::size_t i = 2; i < in_host.size(); ++i) {
      s.rows.push_back(in_host[i]);
      std::vector<std::string> in_row = slaves(in_host[i]);
      EXPECT_EQ(in_row.size(), 2u);
      if (in_row.size() != 2u) continue;
      s.names.push_back(in_row[0]);
      s.buttons.push_back(in_row[1]);
    }
    return s;
  }
  void choose(const Settings& s, int theme) { tk({s.buttons.at(static_cast<std::size_t>(theme)), "invoke"}); }

  // The hover buttons of the main window (every Button under it but those
  // of secondary windows).
  std::vector<std::string> main_buttons() {
    std::vector<std::string> out;
    for (const std::string& w : tree_under(".")) {
      if (tk({"winfo", "toplevel", w}).str() == "." && tk({"winfo", "class", w}).str() == "Button") {
        out.push_back(w);
      }
    }
    return out;
  }
  void enter(const std::string& w) { tk({"event", "generate", w, "<Enter>"}); }
  void leave(const std::string& w) { tk({"event", "generate", w, "<Leave>"}); }
};

TEST_F(Themes, AppearanceWindowAsBuilt) {
  const Settings s = open_settings();
  ASSERT_EQ(s.rows.size(), 5u);
  ASSERT_EQ(s.buttons.size(), 5u);
  EXPECT_EQ(tk({"wm", "title", s.win}).str(), "Ayarlar • Velomir");
  EXPECT_EQ(tk({"wm", "geometry", s.win}).str().substr(0, 8), "680x500+");
  EXPECT_EQ(tk({"grab", "current"}).str(), s.win);

  struct Want {
    std::string w;
    const char* option;
    std::string value;
  };
  std::vector<Want> wants = {
      {s.header, "-text", "⚙  ARAYÜZ AYARLARI"},
      {s.header, "-bg", "#2563eb"},
      {s.header, "-fg", "white"},
      {s.header, "-font", "{Segoe UI} 16 bold"},
      {s.header, "-pady", "15"},
      {s.host, "-bg", "#f8fafc"},
      {s.heading, "-text", "Arayüz Rengi"},
      {s.heading, "-bg", "#f8fafc"},
      {s.heading, "-fg", "#0f172a"},
      {s.heading, "-font", "{Segoe UI} 13 bold"},
      {s.hint, "-text", "5 açık renk temasından birini seç. Tema ana arayüz ve buton renklerine birlikte uygulanır."},
      {s.hint, "-bg", "#f8fafc"},
      {s.hint, "-fg", "#64748b"},
      {s.hint, "-font", "{Segoe UI} 10"},
      {s.hint, "-wraplength", "0"},
  };
  for (std::size_t i = 0; i < 5; ++i) {
    const ThemeRow& t = kRows[i];
    const std::vector<Want> row = {
        {s.rows[i], "-bg", t.bg},
        {s.rows[i], "-highlightthickness", "1"},
        {s.rows[i], "-highlightbackground", t.accent},
        {s.names[i], "-text", t.name},
        {s.names[i], "-bg", t.bg},
        {s.names[i], "-fg", "#172033"},
        {s.names[i], "-font", "{Segoe UI} 10 bold"},
        {s.names[i], "-padx", "12"},
        {s.names[i], "-pady", "11"},
        {s.buttons[i], "-text", "UYGULA"},
        {s.buttons[i], "-bg", t.accent},
        {s.buttons[i], "-fg", "white"},
        {s.buttons[i], "-activebackground", t.accent},
        {s.buttons[i], "-activeforeground", "white"},
        {s.buttons[i], "-relief", "flat"},
        {s.buttons[i], "-font", "{Segoe UI} 9 bold"},
        {s.buttons[i], "-padx", "16"},
        {s.buttons[i], "-pady", "7"},
        {s.buttons[i], "-cursor", ""},
        {s.buttons[i], "-anchor", "center"},
    };
    wants.insert(wants.end(), row.begin(), row.end());
    EXPECT_EQ(tk({"winfo", "class", s.buttons[i]}).str(), "Button");
    EXPECT_EQ(pack_opt(s.rows[i], "-fill"), "x");
    EXPECT_EQ(pack_opt(s.rows[i], "-pady"), "5");
    EXPECT_EQ(pack_opt(s.names[i], "-side"), "left");
    EXPECT_EQ(pack_opt(s.buttons[i], "-side"), "right");
    EXPECT_EQ(pack_opt(s.buttons[i], "-padx"), "10");
    // A plain button: no hover handlers of its own.
    EXPECT_EQ(tk({"bind", s.buttons[i]}).str(), "");
  }
  for (const Want& w : wants) EXPECT_EQ(cget(w.w, w.option), w.value) << w.w << " " << w.option;
  EXPECT_EQ(pack_opt(s.header, "-fill"), "x");
  EXPECT_EQ(pack_opt(s.host, "-fill"), "both");
  EXPECT_EQ(pack_opt(s.host, "-expand"), "1");
  EXPECT_EQ(pack_opt(s.host, "-padx"), "25");
  EXPECT_EQ(pack_opt(s.host, "-pady"), "20");
  EXPECT_EQ(pack_opt(s.heading, "-anchor"), "w");
  EXPECT_EQ(pack_opt(s.hint, "-anchor"), "w");
  EXPECT_EQ(pack_opt(s.hint, "-pady"), "3 14");
}

TEST_F(Themes, NaneRecoloursTheWholeMainWindowByClass) {
  const Snapshot before = snapshot();
  // The walk must meet every kind of widget of the main window.
  std::set<std::string> classes;
  for (const auto& [path, w] : before) classes.insert(w.cls);
  for (const char* c : {"Frame", "Label", "Button", "Canvas", "Scale", "Checkbutton", "Treeview", "TProgressbar",
                        "TScrollbar"}) {
    EXPECT_TRUE(classes.count(c)) << "no " << c << " in the main window";
  }
  ASSERT_FALSE(app().convert_btn.empty());
  const std::string tree_bg = tk({"ttk::style", "lookup", "Treeview", "-background"}).str();

  const Settings s = open_settings();
  choose(s, kNane);

  EXPECT_EQ(cget(".", "-bg"), "#ecfdf5");
  expect_themed(before, kRows[kNane]);
  EXPECT_EQ(cget(app().convert_btn, "-bg"), "#dc2626");
  EXPECT_EQ(cget(app().convert_btn, "-fg"), "white");
  EXPECT_EQ(cget(app().convert_btn, "-activebackground"), "#b91c1c");
  EXPECT_EQ(tk({"ttk::style", "lookup", "Treeview", "-background"}).str(), tree_bg);
}

TEST_F(Themes, GulFromTheAppearanceWindowRecoloursItToo) {
  const Settings s = open_settings();
  ASSERT_EQ(s.rows.size(), 5u);
  const Snapshot before = snapshot(s.win);
  choose(s, kGul);

  expect_themed(before, kRows[kGul]);
  EXPECT_EQ(cget(s.header, "-bg"), "#ffe4e6");
  EXPECT_EQ(cget(s.header, "-fg"), "#172033");
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(cget(s.rows[i], "-bg"), "#ffe4e6");
    EXPECT_EQ(cget(s.rows[i], "-highlightbackground"), kRows[i].accent);
    EXPECT_EQ(cget(s.names[i], "-bg"), "#ffe4e6");
    EXPECT_EQ(cget(s.buttons[i], "-bg"), "#e11d48");
  }
  // The window's own background still shows around `host`.
  EXPECT_EQ(cget(s.win, "-bg"), "#f8fafc");
  EXPECT_EQ(cget(".", "-bg"), "#fff1f2");

  // Closed and opened again, the window shows the table's colours while the
  // main window keeps the theme.
  tk({"destroy", s.win});
  const Settings again = open_settings();
  ASSERT_EQ(again.rows.size(), 5u);
  EXPECT_EQ(cget(again.header, "-bg"), "#2563eb");
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(cget(again.rows[i], "-bg"), kRows[i].bg);
    EXPECT_EQ(cget(again.buttons[i], "-bg"), kRows[i].accent);
  }
  EXPECT_EQ(cget(".", "-bg"), "#fff1f2");
  EXPECT_EQ(cget(app().convert_btn, "-bg"), "#dc2626");
}

TEST_F(Themes, HoverButtonsShowTheAccentUntilThePointerCrossesThem) {
  const std::vector<std::string> buttons = main_buttons();
  ASSERT_GE(buttons.size(), 8u);  // six in the action bar, convert, output folder
  std::map<std::string, std::pair<std::string, std::string>> built;  // base, hover
  for (const std::string& b : buttons) built[b] = {cget(b, "-bg"), cget(b, "-activebackground")};
  EXPECT_EQ(built[app().convert_btn].first, "#e53935");

  Settings s = open_settings();
  choose(s, kNane);
  // The appearance window's grab keeps the pointer from the main window
  // until the window is closed.
  tk({"destroy", s.win});
  update();
  for (const std::string& b : buttons) {
    SCOPED_TRACE(b + " " + cget(b, "-text"));
    const std::string themed_bg = b == app().convert_btn ? "#dc2626" : "#059669";
    const std::string themed_active = b == app().convert_btn ? "#b91c1c" : "#059669";
    EXPECT_EQ(cget(b, "-bg"), themed_bg);
    enter(b);
    EXPECT_EQ(cget(b, "-bg"), built[b].second);
    EXPECT_EQ(cget(b, "-activebackground"), themed_active);  // the pressed colour stays the theme's
    EXPECT_EQ(cget(b, "-fg"), "white");
    leave(b);
    EXPECT_EQ(cget(b, "-bg"), built[b].first);
  }

  // A second theme replaces the first everywhere, the crossed buttons too.
  s = open_settings();
  choose(s, kLavanta);
  for (const std::string& b : buttons) {
    EXPECT_EQ(cget(b, "-bg"), b == app().convert_btn ? "#dc2626" : "#7c3aed") << b;
  }
  // The plain "UYGULA" buttons have no hover colours.
  enter(s.buttons[0]);
  EXPECT_EQ(cget(s.buttons[0], "-bg"), "#7c3aed");
}

TEST_F(Themes, TwoThemesInARowLeaveOnlyTheSecond) {
  const Snapshot before = snapshot();
  const Settings s = open_settings();
  choose(s, kSeftali);
  choose(s, kBuz);
  EXPECT_EQ(cget(".", "-bg"), "#eaf6ff");
  expect_themed(before, kRows[kBuz]);
}

TEST_F(Themes, DuringABatchTheConvertButtonStaysDisabled) {
  char tmpl[] = "/tmp/velomir-themes-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path dir = tmpl;
  const fs::path src = dir / "a.png";
  const std::string img = tk({"image", "create", "photo", "-width", 8, "-height", 8}).str();
  tk({img, "put", "#3366cc", "-to", 0, 0, 8, 8});
  tk({img, "write", src.string(), "-format", "png"});
  app()._add_paths({src.string()});

  const Settings s = open_settings();
  tk({app().convert_btn, "invoke"});
  // The batch cannot end before the event loop runs again: the worker waits
  // for the GUI thread's answers and its closing steps are posted to it.
  ASSERT_EQ(cget(app().convert_btn, "-state"), "disabled");
  choose(s, kLavanta);
  EXPECT_EQ(cget(app().convert_btn, "-state"), "disabled");
  EXPECT_EQ(cget(app().convert_btn, "-bg"), "#dc2626");
  EXPECT_EQ(cget(app().convert_btn, "-fg"), "white");
  EXPECT_EQ(cget(app().convert_btn, "-activebackground"), "#b91c1c");

  // The batch ends: enabling the button again changes no colour.
  EXPECT_TRUE(wait_until([&] { return cget(app().convert_btn, "-state") == "normal"; }));
  EXPECT_TRUE(fs::exists(dir / "a.webp"));
  EXPECT_EQ(cget(app().convert_btn, "-bg"), "#dc2626");
  EXPECT_EQ(cget(app().convert_btn, "-fg"), "white");
  EXPECT_EQ(cget(app().convert_btn, "-activebackground"), "#b91c1c");
  std::error_code ec;
  fs::remove_all(dir, ec);
}

TEST_F(Themes, OpenSecondaryWindowsTakeTheThemeLaterOnesDoNot) {
  app().show_license();
  const std::string licence = newest_toplevel();
  app().show_about();
  const std::string about = newest_toplevel();
  const Snapshot before = snapshot(licence);
  const Snapshot about_before = snapshot(about);

  const Settings s = open_settings();
  choose(s, kSeftali);
  expect_themed(before, kRows[kSeftali]);
  expect_themed(about_before, kRows[kSeftali]);
  EXPECT_EQ(cget(licence, "-bg"), "#f8fafc");
  EXPECT_EQ(cget(about, "-bg"), "#f8fafc");

  // A section the open about window unfolds afterwards shows its own colours.
  const std::string about_host = slaves(about).at(1);
  const std::string privacy = slaves(about_host).at(4);  // button 0, body, buttons 1..4
  ASSERT_EQ(cget(privacy, "-text"), "▸  Gizlilik");
  tk({privacy, "invoke"});
  const std::string body = slaves(about_host).at(4);  // right below its button
  EXPECT_EQ(cget(body, "-bg"), "white");
  EXPECT_EQ(cget(body, "-highlightbackground"), "#d97706");
  EXPECT_EQ(cget(slaves(body).at(0), "-bg"), "white");

  // A licence window opened after the theme shows its construction colours.
  app().show_license();
  const std::vector<std::string> parts = slaves(newest_toplevel());
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(cget(parts[0], "-bg"), "#7c3aed");
  EXPECT_EQ(cget(parts[0], "-fg"), "white");
  EXPECT_EQ(cget(parts[1], "-bg"), "#f8fafc");
  EXPECT_EQ(cget(parts[1], "-fg"), "#334155");
  EXPECT_EQ(cget(parts[2], "-bg"), "#ede9fe");
  EXPECT_EQ(cget(parts[2], "-fg"), "#6d28d9");
}

TEST_F(Themes, WidgetsOutsideTheThreeClassesOrRefusingTheThemeAreSkipped) {
  struct Odd {
    const char* make;   // the test's own Tk command
    const char* path;   // checked afterwards ("" for none)
    const char* bg;     // its background after the theme
  };
  const Odd odds[] = {
      // A frame posing as a label has no -fg: the failed configure changes
      // nothing, and its children are still walked.
      {"frame .odd -class Label -bg #123456", ".odd", "#123456"},
      {"label .odd.inner -bg #123456", ".odd.inner", "#d1fae5"},
      // A themed button posing as a button has no -bg at all.
      {"ttk::button .oddbutton -class Button", "", ""},
      // Class names match exactly, case included.
      {"frame .lower -class frame -bg #123456", ".lower", "#123456"},
      {"label .lower.inner -bg #123456", ".lower.inner", "#d1fae5"},
      {"frame .upper -class LABEL -bg #123456", ".upper", "#123456"},
      {"frame .near -class Buttons -bg #123456", ".near", "#123456"},
      // The walk goes on past all of them.
      {"label .after -bg #123456", ".after", "#d1fae5"},
  };
  for (const Odd& o : odds) script(o.make);

  const Settings s = open_settings();
  choose(s, kNane);
  for (const Odd& o : odds) {
    if (*o.path) {
      EXPECT_EQ(cget(o.path, "-bg"), o.bg) << o.make;
    }
  }
  EXPECT_EQ(cget(app().convert_btn, "-bg"), "#dc2626");
}

TEST_F(Themes, AFailedListingEndsTheApplication) {
  // Frames made after the main window's own widgets and its open appearance
  // window, so they are the last children the walk reaches.
  const Settings s = open_settings();
  tk({"frame", ".a", "-bg", "#123456"});
  tk({"label", ".a.l", "-bg", "#123456"});
  tk({"frame", ".b", "-bg", "#123456"});
  // Injected fault: listing the children of .a fails.
  script(
      "rename ::winfo ::velomir_test_winfo\n"
      "proc ::winfo {args} {\n"
      "  if {[lindex $args 0] eq {children} && [lindex $args 1] eq {.a}} { error {listing failed} }\n"
      "  ::velomir_test_winfo {*}$args\n"
      "}");
  EXPECT_THROW(choose(s, kNane), tcl::Error);
  script("rename ::winfo {}; rename ::velomir_test_winfo ::winfo");

  EXPECT_EQ(cget(".a", "-bg"), "#d1fae5");     // recoloured before its children were listed
  EXPECT_EQ(cget(".a.l", "-bg"), "#123456");   // never reached
  EXPECT_EQ(cget(".b", "-bg"), "#123456");     // the walk ended
  EXPECT_EQ(cget(s.header, "-bg"), "#d1fae5");  // done before .a
  // The convert button took the accent in the walk, not its final red.
  EXPECT_EQ(cget(app().convert_btn, "-bg"), "#059669");
  EXPECT_EQ(cget(app().convert_btn, "-activebackground"), "#059669");
}

}  // namespace
}  // namespace velomir::test
