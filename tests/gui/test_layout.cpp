// test_layout.cpp -- the main window's areas, their order and fixed heights,
// the action bar, the file list, the progress row and the footer.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "gui_test.hpp"

namespace velomir::test {
namespace {

class Layout : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    update();
  }

  std::vector<std::string> children(const std::string& w) {
    std::vector<std::string> out;
    for (const tcl::Obj& c : tk({"winfo", "children", w}).elements()) out.push_back(c.str());
    return out;
  }
  long long winfo(const char* what, const std::string& w) { return tk({"winfo", what, w}).as_int(); }
  std::string parent(const std::string& w) { return tk({"winfo", "parent", w}).str(); }

  // The six areas, in the order they were made.
  struct Areas {
    std::string head, actions, drop, foot, bottom_action, mid;
  };
  Areas areas() {
    const std::vector<std::string> c = children(".");
    EXPECT_EQ(c.size(), 6u);
    if (c.size() != 6) return {};
    return {c[0], c[1], c[2], c[3], c[4], c[5]};
  }

  std::string newest_toplevel() {
    std::string last;
    for (const std::string& c : children(".")) {
      if (tk({"winfo", "class", c}).str() == "Toplevel") last = c;
    }
    return last;
  }
};

TEST_F(Layout, AreasTopToBottom) {
  const Areas a = areas();
  EXPECT_EQ(a.drop, app().drop);
  EXPECT_EQ(parent(parent(app().progress)), a.bottom_action);
  EXPECT_EQ(parent(app().convert_btn), a.bottom_action);
  EXPECT_EQ(parent(parent(app().tree)), a.mid);
  EXPECT_EQ(parent(app().drop_label), a.drop);
  // On screen: header, action bar, drop zone, progress row, middle, footer.
  const std::vector<std::string> screen = {a.head, a.actions, a.drop, a.bottom_action, a.mid, a.foot};
  for (std::size_t i = 1; i < screen.size(); ++i) {
    EXPECT_GE(winfo("y", screen[i]), winfo("y", screen[i - 1]) + winfo("height", screen[i - 1])) << i;
  }
  // The footer keeps its 10-pixel margin at the bottom edge.
  EXPECT_EQ(winfo("y", a.foot) + winfo("height", a.foot) + 10, winfo("height", "."));
  for (const std::string& w : screen) {
    EXPECT_EQ(winfo("x", w), 22);
    EXPECT_EQ(winfo("width", w), winfo("width", ".") - 44);
  }
}

TEST_F(Layout, ExtraHeightGoesToTheMiddleOnly) {
  const Areas a = areas();
  const long long mid_before = winfo("height", a.mid);
  const long long window_before = winfo("height", ".");
  tk({"wm", "geometry", ".", "1200x1000"});
  update();
  ASSERT_EQ(winfo("height", "."), 1000);
  EXPECT_EQ(winfo("height", a.drop), 82);
  EXPECT_EQ(winfo("height", a.foot), 46);
  EXPECT_EQ(winfo("height", a.bottom_action), 62);
  EXPECT_EQ(winfo("height", a.mid), mid_before + (1000 - window_before));
  EXPECT_EQ(winfo("width", a.drop), 1200 - 44);
}

TEST_F(Layout, ActionBarOrderColoursAndCommands) {
  const Areas a = areas();
  std::vector<std::string> buttons = children(a.actions);
  ASSERT_EQ(buttons.size(), 6u);
  std::sort(buttons.begin(), buttons.end(),
            [&](const std::string& l, const std::string& r) { return winfo("x", l) < winfo("x", r); });
  const std::vector<std::string> texts = {"＋  PNG EKLE", "▣  KLASÖR EKLE", "✕  TEMİZLE",
                                          "◆  LİSANS",    "⚙  AYARLAR",     "ℹ  HAKKINDA"};
  for (std::size_t i = 0; i < buttons.size(); ++i) EXPECT_EQ(cget(buttons[i], "-text"), texts[i]);
  // Left group from the left edge, right group against the right edge.
  EXPECT_EQ(winfo("x", buttons[0]), 0);
  EXPECT_EQ(winfo("x", buttons[5]) + winfo("width", buttons[5]), winfo("width", a.actions));
  EXPECT_LT(winfo("x", buttons[2]) + winfo("width", buttons[2]), winfo("x", buttons[3]));

  const std::vector<std::string> bases = {"#0dcf9a", std::string(PURPLE), "#334a68", "#7c3aed", "#2563eb", "#d97706"};
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    SCOPED_TRACE(texts[i]);
    EXPECT_EQ(cget(buttons[i], "-bg"), bases[i]);
    tk({"event", "generate", buttons[i], "<Enter>"});
    update();
    EXPECT_EQ(cget(buttons[i], "-bg"), i == 2 ? std::string(RED) : std::string(BLUE));
    tk({"event", "generate", buttons[i], "<Leave>"});
    update();
  }

  // Each button calls its own operation; the dialogs answer for the user.
  script("proc tk_getOpenFile args { set ::asked open; return {} }");
  script("proc tk_chooseDirectory args { set ::asked folder; return {} }");
  tk({buttons[0], "invoke"});
  EXPECT_EQ(tk({"set", "::asked"}).str(), "open");
  tk({buttons[1], "invoke"});
  EXPECT_EQ(tk({"set", "::asked"}).str(), "folder");
  app().tk().set_var(kVarStatus, "meşgul");
  tk({buttons[2], "invoke"});
  EXPECT_EQ(app().tk().get_var(kVarStatus).str(), "Hazır");
  const std::vector<std::pair<std::size_t, std::string>> windows = {
      {3, "Lisans • Velomir"}, {4, "Ayarlar • Velomir"}, {5, "Hakkında • Velomir"}};
  for (const auto& [i, title] : windows) {
    tk({buttons[i], "invoke"});
    const std::string win = newest_toplevel();
    ASSERT_FALSE(win.empty());
    EXPECT_EQ(tk({"wm", "title", win}).str(), title);
    tk({"destroy", win});
  }
}

TEST_F(Layout, ConvertButton) {
  const std::string b = app().convert_btn;
  EXPECT_EQ(cget(b, "-text"), "↻  WEBP’YE DÖNÜŞTÜR");
  EXPECT_EQ(cget(b, "-bg"), "#e53935");
  EXPECT_EQ(cget(b, "-padx"), "28");
  EXPECT_EQ(cget(b, "-pady"), "15");
  EXPECT_EQ(cget(b, "-state"), "normal");
  // Against the right edge, the row's height less 4 pixels above and below.
  const std::string row = parent(b);
  EXPECT_EQ(winfo("x", b) + winfo("width", b), winfo("width", row));
  EXPECT_EQ(winfo("height", b), 62 - 8);
  // It starts a batch: on an empty queue, the warning.
  tk({b, "invoke"});
  const std::string win = newest_toplevel();
  ASSERT_FALSE(win.empty());
  EXPECT_EQ(tk({"wm", "title", win}).str(), "Dosya gerekli");
}

TEST_F(Layout, ProgressRowAtStart) {
  EXPECT_EQ(tk({"winfo", "class", app().progress}).str(), "TProgressbar");
  EXPECT_EQ(tk({app().progress, "cget", "-value"}).as_double(), 0.0);
  EXPECT_EQ(tk({app().progress, "cget", "-maximum"}).as_double(), 100.0);
  EXPECT_EQ(cget(app().progress, "-mode"), "determinate");
  const std::vector<std::string> in_prog = children(parent(app().progress));
  ASSERT_EQ(in_prog.size(), 2u);
  const std::string status = in_prog[1];
  EXPECT_EQ(cget(status, "-textvariable"), kVarStatus);
  EXPECT_EQ(cget(status, "-text"), "Hazır");
  app().tk().set_var(kVarStatus, "3 PNG hazır");
  EXPECT_EQ(cget(status, "-text"), "3 PNG hazır");
  // The bar is as wide as the row leaves beside the button, less 14 pixels.
  EXPECT_EQ(winfo("width", parent(app().progress)) + 14, winfo("x", app().convert_btn));
}

TEST_F(Layout, FileList) {
  const std::string t = app().tree;
  EXPECT_EQ(tk({"winfo", "class", t}).str(), "Treeview");
  EXPECT_EQ(cget(t, "-columns"), "size state");
  EXPECT_EQ(cget(t, "-show"), "tree headings");
  EXPECT_EQ(cget(t, "-selectmode"), "extended");
  struct Column {
    const char* id;
    const char* heading;
    int width;
    const char* anchor;
  };
  const Column columns[] = {
      {"#0", "Dosya Adı", 430, "w"}, {"size", "PNG Boyutu", 105, "e"}, {"state", "Sonuç", 170, "center"}};
  // The columns stretch (the toolkit's default) to fill the list: each gets
  // the same share of the extra width on top of its own.
  const long long extra = tk({t, "column", "#0", "-width"}).as_int() - 430;
  EXPECT_GE(extra, 0);
  for (const Column& c : columns) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(tk({t, "heading", c.id, "-text"}).str(), c.heading);
    EXPECT_NEAR(tk({t, "column", c.id, "-width"}).as_int(), c.width + extra, 1);
    EXPECT_EQ(tk({t, "column", c.id, "-anchor"}).str(), c.anchor);
  }
  EXPECT_EQ(tk({t, "children", ""}).str(), "");
  // No scroll bar: nothing scrolls the list and the panel holds only its
  // title and the list.
  EXPECT_EQ(cget(t, "-yscrollcommand"), "");
  const std::vector<std::string> in_panel = children(parent(t));
  ASSERT_EQ(in_panel.size(), 2u);
  EXPECT_EQ(cget(in_panel[0], "-text"), "DOSYALAR");
  EXPECT_EQ(tk({"bind", t}).str(), "");
}

// A theme recolours frames, labels and buttons by class: every widget of the
// main window is one of those but the progress bar, the file list and the
// side panel's canvas, scroll bar, scale and check boxes.
TEST_F(Layout, ClassesTheThemeWalkMeets) {
  std::map<std::string, int> others;
  std::vector<std::string> todo = children(".");
  while (!todo.empty()) {
    const std::string w = todo.back();
    todo.pop_back();
    const std::string cls = tk({"winfo", "class", w}).str();
    if (cls != "Frame" && cls != "Label" && cls != "Button") ++others[cls];
    if (cls == "TProgressbar") {
      EXPECT_EQ(w, app().progress);
    }
    if (cls == "Treeview") {
      EXPECT_EQ(w, app().tree);
    }
    for (const std::string& c : children(w)) todo.push_back(c);
  }
  const std::map<std::string, int> expected = {{"TProgressbar", 1}, {"Treeview", 1}, {"Canvas", 1},
                                               {"TScrollbar", 1},   {"Scale", 1},    {"Checkbutton", 2}};
  EXPECT_EQ(others, expected);
}

TEST_F(Layout, HeaderAndFooter) {
  const Areas a = areas();
  std::vector<std::string> head;
  for (const std::string& l : children(a.head)) head.push_back(cget(l, "-text"));
  EXPECT_EQ(head, (std::vector<std::string>{"▣", "Velomir", " QOR", " v1.3.2"}));

  const std::vector<std::string> foot = children(a.foot);
  ASSERT_EQ(foot.size(), 3u);
  // The date of today, read from the toolkit's own clock.
  const std::string today = tk({"clock", "format", tk({"clock", "seconds"}), "-format", "%d.%m.%Y"}).str();
  EXPECT_EQ(cget(foot[0], "-text"), "📅  " + today);
  EXPECT_EQ(cget(foot[1], "-text"), "Orvanta");
  EXPECT_EQ(cget(foot[2], "-text"), "Velomir v1.3.2");
  // The site name stays centred in the footer as the window grows.
  for (const char* geometry : {"", "1500x800"}) {
    if (*geometry) tk({"wm", "geometry", ".", geometry});
    update();
    const long long centre = winfo("x", foot[1]) + winfo("width", foot[1]) / 2;
    EXPECT_NEAR(centre, winfo("width", a.foot) / 2, 1) << geometry;
  }
  EXPECT_EQ(winfo("x", foot[2]) + winfo("width", foot[2]) + 15 + 1, winfo("width", a.foot));
}

TEST_F(Layout, DropZone) {
  EXPECT_EQ(cget(app().drop_label, "-text"),
            "⬆  PNG DOSYALARINI BURAYA SÜRÜKLEYİP BIRAK\nveya yukarıdaki butonlardan seç");
  // The text sits in the middle of the zone.
  const long long zone_h = winfo("height", app().drop);
  const long long label_mid = winfo("y", app().drop_label) + winfo("height", app().drop_label) / 2;
  EXPECT_NEAR(label_mid, zone_h / 2, 1);
  for (const std::string& w : {app().drop, app().drop_label}) {
    SCOPED_TRACE(w);
    const std::string binding = tk({"bind", w, "<<Drop>>"}).str();
    if (start_values().has_dnd) {
      EXPECT_NE(binding.find("%D"), std::string::npos) << binding;
    } else {
      EXPECT_EQ(binding, "");
    }
  }
}

}  // namespace
}  // namespace velomir::test
