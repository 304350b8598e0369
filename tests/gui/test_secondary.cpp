// test_secondary.cpp -- the modal secondary window and the licence terms.
#include <string>
#include <vector>

#include "dialog_test.hpp"
#include "placement.hpp"

namespace velomir::test {
namespace {

class Secondary : public DialogTest {
 protected:
  // Puts the main window's inside at 408,231 with the size 1120x760 (there
  // is no window manager on the test display, so rootx/rooty are exact).
  void place_main() {
    tk({"wm", "geometry", ".", "1120x760+408+231"});
    update();
    ASSERT_EQ(tk({"winfo", "rootx", "."}).as_int(), 408);
    ASSERT_EQ(tk({"winfo", "rooty", "."}).as_int(), 231);
    ASSERT_EQ(tk({"winfo", "width", "."}).as_int(), 1120);
    ASSERT_EQ(tk({"winfo", "height", "."}).as_int(), 760);
  }
  // The main window's button showing `text` ("" when there is none).
  std::string main_button(const std::string& text, const std::string& under = ".") {
    for (const tcl::Obj& c : tk({"winfo", "children", under}).elements()) {
      if (tk({"winfo", "toplevel", c}).str() != ".") continue;
      if (tk({"winfo", "class", c}).str() == "Button" && cget(c.str(), "-text") == text) return c.str();
      const std::string found = main_button(text, c.str());
      if (!found.empty()) return found;
    }
    return {};
  }
  // A mouse click as the toolkit delivers it: the pointer enters, presses
  // and releases, so a grab elsewhere filters it out.
  void click(const std::string& w) {
    for (const char* e : {"<Enter>", "<ButtonPress-1>", "<ButtonRelease-1>"}) {
      tk({"event", "generate", w, e, "-x", 5, "-y", 5});
    }
    update();
  }
};

TEST(SecondaryGeometry, CentresOnTheInsideNeverLeftOrAbove) {
  struct Case {
    long long w, h;
    const char* expected;
  };
  const Case cases[] = {
      {620, 400, "620x400+658+411"},   // the licence window
      {621, 401, "621x401+657+410"},   // odd remainders round down
      {1200, 400, "1200x400+408+411"},  // wider than the inside: left edge
      {620, 900, "620x900+658+231"},   // higher than the inside: top edge
      {1120, 760, "1120x760+408+231"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(secondary_geometry(c.w, c.h, 408, 231, 1120, 760), c.expected) << c.w << "x" << c.h;
  }
}

TEST_F(Secondary, LicenceWindowIsCentredOnTheRealMainWindow) {
  place_main();
  app().show_license();
  const std::string win = newest_toplevel();
  ASSERT_FALSE(win.empty());
  EXPECT_EQ(tk({"wm", "geometry", win}).str(), "620x400+658+411");
  update();
  EXPECT_EQ(tk({"winfo", "rootx", win}).as_int(), 658);
  EXPECT_EQ(tk({"winfo", "rooty", win}).as_int(), 411);
  EXPECT_EQ(tk({"winfo", "width", win}).as_int(), 620);
  EXPECT_EQ(tk({"winfo", "height", win}).as_int(), 400);
}

TEST_F(Secondary, SizesAndPositionsOfRealWindows) {
  place_main();
  // A window wider than the main window's inside starts at its left edge.
  EXPECT_EQ(tk({"wm", "geometry", app()._simple_window("geniş", 1200, 300)}).str(), "1200x300+408+461");
  // No size given: 680 by 500.
  EXPECT_EQ(tk({"wm", "geometry", app()._simple_window("varsayılan")}).str(), "680x500+628+361");
}

TEST_F(Secondary, IsModalLightTransientAndShown) {
  const std::string win = app()._simple_window("Başlık { $x [y] }", 300, 200);
  EXPECT_EQ(tk({"winfo", "class", win}).str(), "Toplevel");
  EXPECT_EQ(tk({"winfo", "parent", win}).str(), ".");
  EXPECT_EQ(tk({"wm", "title", win}).str(), "Başlık { $x [y] }");
  EXPECT_EQ(cget(win, "-bg"), "#f8fafc");
  EXPECT_EQ(tk({"wm", "transient", win}).str(), ".");
  EXPECT_EQ(tk({"wm", "state", win}).str(), "normal");
  // Left to the toolkit's defaults: resizable, no size limits, no icon, no
  // close handler, no key binding.
  const struct {
    std::vector<tcl::Obj> query;
    const char* value;
  } defaults[] = {
      {{"wm", "resizable", win}, "1 1"}, {{"wm", "minsize", win}, "1 1"}, {{"wm", "iconbitmap", win}, ""},
      {{"wm", "protocol", win}, ""},     {{"bind", win}, ""},
  };
  for (const auto& d : defaults) {
    EXPECT_EQ(app().tk().call(d.query).str(), d.value) << d.query[1].str();
  }
  tk({"toplevel", ".plain"});
  EXPECT_EQ(tk({"wm", "maxsize", win}).str(), tk({"wm", "maxsize", ".plain"}).str());
  tk({"destroy", ".plain"});
  EXPECT_EQ(tk({"grab", "current"}).str(), win);
  EXPECT_EQ(tk({"grab", "status", win}).str(), "local");
  update();
  EXPECT_EQ(tk({"focus"}).str(), win);

  // The newest window holds the grab; closing it hands it back to no one.
  const std::string second = app()._simple_window("ikinci", 300, 200);
  EXPECT_EQ(tk({"grab", "current"}).str(), second);
  tk({"destroy", second});
  EXPECT_EQ(tk({"grab", "current"}).str(), "");
}

TEST_F(Secondary, LicenceWindowTexts) {
  app().show_license();
  const std::string win = newest_toplevel();
  EXPECT_EQ(tk({"wm", "title", win}).str(), "Lisans • Velomir");
  const std::vector<std::string> parts = slaves(win);
  ASSERT_EQ(parts.size(), 3u);
  const std::string &header = parts[0], &terms = parts[1], &footer = parts[2];

  struct Want {
    const std::string* w;
    const char* option;
    const char* value;
  };
  const Want wants[] = {
      {&header, "-text", "◆  Velomir LİSANS"},
      {&header, "-bg", "#7c3aed"},
      {&header, "-fg", "white"},
      {&header, "-font", "{Segoe UI} 16 bold"},
      {&header, "-pady", "16"},
      {&terms, "-text",
       "\n\nPNG görsellerini WebP biçimine dönüştürmek ve web için dosya boyutlarını azaltmak amacıyla "
       "kullanılabilir.\n\n "},
      {&terms, "-bg", "#f8fafc"},
      {&terms, "-fg", "#334155"},
      {&terms, "-font", "{Segoe UI} 10"},
      {&terms, "-justify", "left"},
      {&terms, "-wraplength", "550"},
      {&terms, "-padx", "28"},
      {&terms, "-pady", "28"},
      {&footer, "-text", "Orvanta  •  v1.3.2"},
      {&footer, "-bg", "#ede9fe"},
      {&footer, "-fg", "#6d28d9"},
      {&footer, "-font", "{Segoe UI} 10 bold"},
      {&footer, "-pady", "12"},
  };
  for (const Want& w : wants) {
    EXPECT_EQ(tk({"winfo", "class", *w.w}).str(), "Label");
    EXPECT_EQ(cget(*w.w, w.option), w.value) << w.option;
  }
  EXPECT_EQ(pack_opt(header, "-fill"), "x");
  EXPECT_EQ(pack_opt(terms, "-fill"), "both");
  EXPECT_EQ(pack_opt(terms, "-expand"), "1");
  EXPECT_EQ(pack_opt(footer, "-fill"), "x");
  EXPECT_EQ(pack_opt(footer, "-side"), "top");

  // Widened, the header and footer follow the window; the footer stays at
  // the bottom edge.
  tk({"wm", "geometry", win, "900x450"});
  update();
  EXPECT_EQ(tk({"winfo", "width", header}).as_int(), 900);
  EXPECT_EQ(tk({"winfo", "width", footer}).as_int(), 900);
  EXPECT_EQ(tk({"winfo", "y", footer}).as_int() + tk({"winfo", "height", footer}).as_int(), 450);
  EXPECT_EQ(cget(terms, "-wraplength"), "550");
}

TEST_F(Secondary, AMessageWindowOverASecondaryWindowLeavesNoGrabBehind) {
  const std::string licence = main_button("◆  LİSANS");
  ASSERT_FALSE(licence.empty());
  update();
  click(licence);
  const std::string first = newest_toplevel();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(tk({"wm", "title", first}).str(), "Lisans • Velomir");

  // Under the secondary window's grab the main window ignores the mouse.
  click(licence);
  EXPECT_EQ(newest_toplevel(), first);

  // A closing summary takes the grab; once it is closed nobody holds one.
  app().popup("Dönüşüm tamamlandı", "1 dosya başarıyla dönüştürüldü.", "info");
  const std::string message = newest_toplevel();
  EXPECT_EQ(tk({"grab", "current"}).str(), message);
  tk({"destroy", message});
  update();
  EXPECT_EQ(tk({"grab", "current"}).str(), "");
  EXPECT_EQ(tk({"winfo", "exists", first}).as_int(), 1);

  // So the main window answers the mouse again: a second licence window
  // opens beside the first and takes the grab.
  click(licence);
  const std::string second = newest_toplevel();
  EXPECT_NE(second, first);
  EXPECT_EQ(tk({"wm", "title", second}).str(), "Lisans • Velomir");
  EXPECT_EQ(tk({"grab", "current"}).str(), second);
  EXPECT_EQ(tk({"winfo", "exists", first}).as_int(), 1);
}

}  // namespace
}  // namespace velomir::test
