// test_side_panel.cpp -- the conversion side panel: its content, the
// scrolling canvas with its mouse wheel, its minimum width, and the quality
// value shown beside the scale.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "gui_test.hpp"

namespace velomir::test {
namespace {

class SidePanel : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    update();
    qr = parent(app().qval);
    side = parent(qr);
    canvas = parent(side);
    outer = parent(canvas);
  }

  std::string parent(const std::string& w) { return tk({"winfo", "parent", w}).str(); }
  std::vector<std::string> children(const std::string& w) {
    std::vector<std::string> out;
    for (const tcl::Obj& c : tk({"winfo", "children", w}).elements()) out.push_back(c.str());
    return out;
  }
  long long winfo(const char* what, const std::string& w) { return tk({"winfo", what, w}).as_int(); }

  std::string find_class(const std::string& in, const std::string& cls) {
    for (const std::string& c : children(in)) {
      if (tk({"winfo", "class", c}).str() == cls) return c;
    }
    return {};
  }

  // Makes the content much taller than the canvas, as a long output folder
  // wrapped over many lines does.
  void tall_content() {
    std::string text;
    for (int i = 0; i < 60; ++i) text += "/klasör/alt klasör\n";
    tk({app().out_label, "configure", "-text", text});
    update();
    ASSERT_GT(winfo("height", side), 2 * winfo("height", canvas));
  }

  // The canvas coordinate at the top of the visible part.
  double top() { return tk({canvas, "canvasy", 0}).as_double(); }

  std::string qr, side, canvas, outer;
};

TEST_F(SidePanel, ContentTopToBottom) {
  std::vector<std::pair<std::string, std::string>> seen;
  for (const std::string& w : children(side)) {
    const std::string cls = tk({"winfo", "class", w}).str();
    const bool has_text = cls == "Label" || cls == "Button" || cls == "Checkbutton";
    seen.emplace_back(cls, has_text ? cget(w, "-text") : "");
  }
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Label", "⚙  DÖNÜŞÜM AYARLARI"},
      {"Frame", ""},
      {"Scale", ""},
      {"Frame", ""},
      {"Checkbutton", "Tam kayıpsız (daha büyük dosya)"},
      {"Checkbutton", "ICC / EXIF metadata koru"},
      {"Label", "📁  ÇIKTI"},
      {"Button", "ÇIKTI KLASÖRÜ SEÇ"},
      {"Label", "PNG ile aynı klasör"},
  };
  EXPECT_EQ(seen, expected);
  const std::vector<std::string> in_qr = children(qr);
  ASSERT_EQ(in_qr.size(), 2u);
  EXPECT_EQ(cget(in_qr[0], "-text"), "Kalite (1–100)");
  EXPECT_EQ(in_qr[1], app().qval);
  EXPECT_EQ(cget(app().qval, "-text"), "85");
  const std::vector<std::string> in_tip = children(children(side)[3]);
  ASSERT_EQ(in_tip.size(), 2u);
  EXPECT_EQ(cget(in_tip[0], "-text"), "★  Önerilen: 85");
  EXPECT_EQ(cget(in_tip[1], "-text"), "Kalite çok yüksek kalır, dosya boyutu\nciddi biçimde düşer.");
  EXPECT_EQ(children(side).back(), app().out_label);
  EXPECT_EQ(cget(app().out_label, "-wraplength"), "245");

  // The check boxes set the shared options, lossless first.
  const std::vector<std::string> c = children(side);
  EXPECT_EQ(cget(c[4], "-variable"), kVarLossless);
  EXPECT_EQ(cget(c[5], "-variable"), kVarKeepMetadata);
  tk({c[4], "invoke"});
  EXPECT_TRUE(app().tk().get_var(kVarLossless).as_bool());
  EXPECT_FALSE(app().tk().get_var(kVarKeepMetadata).as_bool());

  // The output-folder button asks for a folder and shows it.
  script("proc tk_chooseDirectory args { return {/srv/web p} }");
  tk({c[7], "invoke"});
  EXPECT_EQ(cget(app().out_label, "-text"), "/srv/web p");
  EXPECT_EQ(cget(c[7], "-bg"), "#304b6b");
}

TEST_F(SidePanel, PanelIsAFixedWidthColumnRightOfTheList) {
  EXPECT_EQ(winfo("width", outer), 300);
  EXPECT_EQ(winfo("height", outer), winfo("height", parent(outer)));
  EXPECT_EQ(winfo("x", outer) + 300, winfo("width", parent(outer)));
  const std::string scroll = find_class(outer, "TScrollbar");
  ASSERT_FALSE(scroll.empty());
  // The scroll bar at the right, the canvas beside it, inside the 1-pixel ring.
  EXPECT_EQ(winfo("x", scroll) + winfo("width", scroll), 300 - 1);
  EXPECT_EQ(winfo("x", canvas) + winfo("width", canvas), winfo("x", scroll));
  // The content is as wide as the canvas, which is at least 260 pixels here.
  ASSERT_GE(winfo("width", canvas), 260);
  EXPECT_EQ(winfo("width", side), winfo("width", canvas));
}

// A main window at its narrowest leaves the panel only what the file list
// does not take; the content keeps 260 pixels and is cut off at the right.
TEST_F(SidePanel, ContentNeverNarrowerThan260) {
  tk({"wm", "geometry", ".", "900x700"});
  update();
  ASSERT_LT(winfo("width", canvas), 260);
  EXPECT_EQ(winfo("width", side), 260);
  tk({"wm", "geometry", ".", "1300x700"});
  update();
  ASSERT_GT(winfo("width", canvas), 260);
  EXPECT_EQ(winfo("width", side), winfo("width", canvas));
}

// A chosen folder too long for one line wraps inside 245 pixels, left
// aligned; the content grows and the scroll region with it.  A cancelled
// dialog changes nothing.
TEST_F(SidePanel, LongFolderWrapsAndTheScrollRegionFollows) {
  const std::string button = find_class(side, "Button");
  ASSERT_FALSE(button.empty());
  const long long line_height = winfo("reqheight", app().out_label);
  const long long before = winfo("height", side);
  std::string folder = "/srv";
  for (int i = 0; i < 40; ++i) folder += "/çok_uzun_klasör_adı";
  app().tk().set_var("::chosen", folder);
  script("proc tk_chooseDirectory args { return $::chosen }");
  tk({button, "invoke"});
  update();
  EXPECT_EQ(cget(app().out_label, "-text"), folder);
  EXPECT_EQ(cget(app().out_label, "-justify"), "left");
  EXPECT_LE(winfo("width", app().out_label), 245 + 2 * 2);
  EXPECT_GT(winfo("height", app().out_label), 4 * line_height);
  EXPECT_GT(winfo("height", side), before);
  const std::vector<tcl::Obj> region = tcl::Obj(cget(canvas, "-scrollregion")).elements();
  ASSERT_EQ(region.size(), 4u);
  EXPECT_EQ(region[3].as_int() - region[1].as_int(), winfo("height", side));
  // The bottom of the content can be scrolled into view.
  tk({canvas, "yview", "moveto", 1});
  update();
  EXPECT_EQ(tcl::Obj(tk({canvas, "yview"}).elements()[1]).as_double(), 1.0);

  script("proc tk_chooseDirectory args { return {} }");
  tk({button, "invoke"});
  update();
  EXPECT_EQ(cget(app().out_label, "-text"), folder);
}

TEST_F(SidePanel, WheelScrollsWhileThePointerIsOverTheCanvas) {
  tall_content();
  const double unit = 0.1 * static_cast<double>(winfo("height", canvas));
  tk({"event", "generate", canvas, "<Enter>"});
  update();
  struct Case {
    int delta;
    int units;
  };
  const std::vector<Case> cases = {{120, -1}, {-120, 1}, {240, -2}, {-240, 2}, {60, 0}, {180, -1}, {-60, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delta);
    tk({canvas, "yview", "moveto", 0.4});
    update();
    const double before = top();
    tk({"event", "generate", canvas, "<MouseWheel>", "-delta", c.delta});
    update();
    EXPECT_NEAR(top() - before, c.units * unit, 1.0);
  }
#if !defined(_WIN32) && !defined(__APPLE__)
  // X11 reports a wheel notch as button 4 (up) or 5 (down).
  for (const auto& [button, units] : std::vector<std::pair<const char*, int>>{{"<Button-4>", -1}, {"<Button-5>", 1}}) {
    SCOPED_TRACE(button);
    tk({canvas, "yview", "moveto", 0.4});
    update();
    const double before = top();
    tk({"event", "generate", canvas, button});
    update();
    EXPECT_NEAR(top() - before, units * unit, 1.0);
  }
#endif
}

TEST_F(SidePanel, WheelDoesNothingAfterThePointerLeft) {
  tall_content();
  EXPECT_EQ(tk({"bind", "all", "<MouseWheel>"}).str(), "");
  tk({"event", "generate", canvas, "<Enter>"});
  tk({"event", "generate", canvas, "<Enter>"});  // twice: the same binding
  update();
  EXPECT_NE(tk({"bind", "all", "<MouseWheel>"}).str(), "");
  tk({"event", "generate", canvas, "<Leave>"});
  update();
  EXPECT_EQ(tk({"bind", "all", "<MouseWheel>"}).str(), "");
  EXPECT_EQ(tk({"bind", "all", "<Button-4>"}).str(), "");
  EXPECT_EQ(tk({"bind", "all", "<Button-5>"}).str(), "");
  tk({canvas, "yview", "moveto", 0.4});
  update();
  const double before = top();
  for (const char* e : {"<MouseWheel>", "<Button-4>", "<Button-5>"}) {
    if (std::string(e) == "<MouseWheel>") {
      tk({"event", "generate", canvas, e, "-delta", 120});
    } else {
      tk({"event", "generate", canvas, e});
    }
  }
  update();
  EXPECT_EQ(top(), before);
  // A second Leave finds nothing to remove.
  tk({"event", "generate", canvas, "<Leave>"});
  update();
  EXPECT_EQ(tk({"bind", "all", "<MouseWheel>"}).str(), "");
}

TEST_F(SidePanel, QualityValueShownBesideTheScale) {
  const std::string scale = find_class(side, "Scale");
  ASSERT_FALSE(scale.empty());
  EXPECT_EQ(cget(scale, "-from"), "60.0");
  EXPECT_EQ(cget(scale, "-to"), "100.0");
  EXPECT_EQ(cget(scale, "-variable"), kVarQuality);
  EXPECT_EQ(tk({scale, "get"}).as_int(), 85);

  // What Tk hands the command, and what qval then shows.
  const std::vector<tcl::Obj> command = tcl::Obj(tk({scale, "cget", "-command"})).elements();
  const std::vector<std::pair<std::string, std::string>> values = {
      {"85", "85"}, {"72.0", "72"}, {"60", "60"}, {"100", "100"}, {"99.9", "99"}};
  for (const auto& [given, shown] : values) {
    std::vector<tcl::Obj> call = command;
    call.emplace_back(given);
    app().tk().call(call);
    EXPECT_EQ(cget(app().qval, "-text"), shown) << given;
  }

  // Moving the scale to its ends: values below 60 cannot be chosen.
  const std::vector<std::pair<int, std::string>> moves = {{100, "100"}, {30, "60"}, {77, "77"}};
  for (const auto& [to, shown] : moves) {
    tk({scale, "set", to});
    update();
    EXPECT_EQ(cget(app().qval, "-text"), shown) << to;
    EXPECT_EQ(app().tk().get_var(kVarQuality).str(), shown) << to;
  }
  EXPECT_EQ(cget(children(children(side)[3])[0], "-text"), "★  Önerilen: 85");
}

}  // namespace
}  // namespace velomir::test
