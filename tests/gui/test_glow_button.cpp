// test_glow_button.cpp -- the hover button: its colours at rest, under the
// pointer and pressed, its defaults, and the options it keeps for itself.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "glow_button.hpp"
#include "gui_test.hpp"
#include "widgets.hpp"

namespace velomir::test {
namespace {

class GlowButtonTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    tk({"toplevel", ".t"});
    tk({"wm", "geometry", ".t", "+0+0"});
  }

  // Counts the clicks that reach the button's command.
  tcl::Obj counting_command() {
    return tcl::Obj::list({app().tk().command0([this] { ++clicks; })});
  }

  // A button made as the program makes them, packed and drawn; without
  // `bg` the constructor's own defaults apply to the colours.
  std::string make(std::optional<std::string> bg, std::string fg, std::vector<ButtonOption> options) {
    const tcl::Obj command = counting_command();
    std::string path;
    if (bg) {
      path = GlowButton(app().tk(), ".t", "Düğme", command, *bg, fg, std::move(options)).path();
    } else {
      path = GlowButton(app().tk(), ".t", "Düğme", command).path();
    }
    tk({"pack", path});
    update();
    return path;
  }

  // Sends one pointer event to the button and lets Tk handle it.
  void send(const std::string& b, const char* event) {
    tk({"event", "generate", b, event});
    update();
  }
  void enter(const std::string& b) { send(b, "<Enter>"); }
  void leave(const std::string& b) { send(b, "<Leave>"); }
  void press(const std::string& b) { send(b, "<ButtonPress-1>"); }
  void release(const std::string& b) { send(b, "<ButtonRelease-1>"); }

  int clicks = 0;
};

TEST_F(GlowButtonTest, ColoursAtRestUnderThePointerAndWhilePressed) {
  struct Case {
    const char* what;
    std::optional<std::string> bg;
    std::string fg;
    std::vector<ButtonOption> options;
    std::string rest, hover, text;
  };
  const std::vector<Case> cases = {
      {"purple, default hover", std::string(PURPLE), "white", {}, std::string(PURPLE), std::string(BLUE), "white"},
      {"nothing given", std::nullopt, "white", {}, std::string(CYAN), std::string(BLUE), "white"},
      {"hover red",
       std::string(CYAN),
       "white",
       {{"hover", tcl::Obj(RED)}},
       std::string(CYAN),
       std::string(RED),
       "white"},
      {"dark text", std::string(CYAN), "#07131a", {}, std::string(CYAN), std::string(BLUE), "#07131a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clicks = 0;
    const std::string b = make(c.bg, c.fg, c.options);
    EXPECT_EQ(cget(b, "-bg"), c.rest);
    EXPECT_EQ(cget(b, "-fg"), c.text);

    enter(b);
    EXPECT_EQ(cget(b, "-bg"), c.hover);
    EXPECT_EQ(cget(b, "-fg"), c.text);

    // Pressed, Tk draws the active colours: the hover colour with white text.
    press(b);
    EXPECT_EQ(cget(b, "-state"), "active");
    EXPECT_EQ(cget(b, "-activebackground"), c.hover);
    EXPECT_EQ(cget(b, "-activeforeground"), "white");
    release(b);
    EXPECT_EQ(clicks, 1);

    leave(b);
    EXPECT_EQ(cget(b, "-bg"), c.rest);
    EXPECT_EQ(cget(b, "-state"), "normal");
  }
}

TEST_F(GlowButtonTest, CallerOptionsReplaceOnlyTheDefaultsTheyName) {
  const std::string default_font = font("Segoe UI", 10, "bold").str();
  const std::string other_font = font("Segoe UI", 14, "italic").str();
  struct Case {
    const char* what;
    std::vector<ButtonOption> options;
    std::string font, padx, pady;
  };
  const std::vector<Case> cases = {
      {"none", {}, default_font, "18", "11"},
      {"-padx only", {{"-padx", tcl::Obj(5)}}, default_font, "5", "11"},
      {"-font and -pady", {{"-font", tcl::Obj(other_font)}, {"-pady", tcl::Obj(3)}}, other_font, "18", "3"},
      {"another Tk option", {{"-width", tcl::Obj(30)}}, default_font, "18", "11"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string b = make(std::string(CYAN), "white", c.options);
    EXPECT_EQ(cget(b, "-font"), c.font);
    EXPECT_EQ(cget(b, "-padx"), c.padx);
    EXPECT_EQ(cget(b, "-pady"), c.pady);
    EXPECT_EQ(cget(b, "-relief"), "flat");
    EXPECT_EQ(cget(b, "-bd"), "0");
    EXPECT_EQ(cget(b, "-cursor"), "hand2");
    EXPECT_EQ(tk({"winfo", "class", b}).str(), "Button");
  }
  EXPECT_EQ(cget(make(std::string(CYAN), "white", {{"-width", tcl::Obj(30)}}), "-width"), "30");
}

// A theme sets the background, text and active colours from outside; the
// next crossing of the pointer brings back the background colours fixed at
// construction and leaves every other option as the theme set it.
TEST_F(GlowButtonTest, OutsideColoursAndThePointer) {
  const std::string b = make(std::string(PURPLE), "white", {});
  tk({b, "configure", "-bg", "#dc2626", "-fg", "#111111", "-activebackground", "#222222", "-activeforeground",
      "#333333"});
  EXPECT_EQ(cget(b, "-bg"), "#dc2626");
  const std::vector<std::pair<std::string, std::string>> kept = {
      {"-fg", "#111111"}, {"-activebackground", "#222222"}, {"-activeforeground", "#333333"}};
  enter(b);
  EXPECT_EQ(cget(b, "-bg"), BLUE);
  leave(b);
  EXPECT_EQ(cget(b, "-bg"), PURPLE);
  for (const auto& [option, value] : kept) EXPECT_EQ(cget(b, option), value) << option;
  // The button's own tag holds exactly the two crossing bindings.
  std::vector<std::string> events;
  for (const tcl::Obj& e : tk({"bind", b}).elements()) events.push_back(e.str());
  std::sort(events.begin(), events.end());
  EXPECT_EQ(events, (std::vector<std::string>{"<Enter>", "<Leave>"}));
}

TEST_F(GlowButtonTest, DisabledButtonStillChangesColourButDoesNotClick) {
  const std::string b = make(std::string(PURPLE), "white", {});
  tk({b, "configure", "-state", "disabled"});
  enter(b);
  EXPECT_EQ(cget(b, "-bg"), BLUE);
  press(b);
  release(b);
  EXPECT_EQ(clicks, 0);
  leave(b);
  EXPECT_EQ(cget(b, "-bg"), PURPLE);
  EXPECT_EQ(cget(b, "-state"), "disabled");
}

// The button keeps some options for itself; naming one, or an option Tk
// refuses, is an error and leaves no widget behind.
TEST_F(GlowButtonTest, RefusedOptionsMakeNoButton) {
  const std::vector<ButtonOption> refused = {
      {"-relief", tcl::Obj("raised")},
      {"-bd", tcl::Obj(3)},
      {"-cursor", tcl::Obj("arrow")},
      {"-activebackground", tcl::Obj(RED)},
      {"-activeforeground", tcl::Obj("black")},
      {"-bg", tcl::Obj(RED)},
      {"-text", tcl::Obj("x")},
      {"-no-such-option", tcl::Obj(1)},
      {"-font", tcl::Obj("")},
      {"-padx", tcl::Obj("wide")},
  };
  const std::string before = tk({"winfo", "children", ".t"}).str();
  for (const ButtonOption& o : refused) {
    SCOPED_TRACE(o.first);
    EXPECT_THROW(GlowButton(app().tk(), ".t", "x", tcl::Obj(""), CYAN, "white", {o}), tcl::Error);
    EXPECT_EQ(tk({"winfo", "children", ".t"}).str(), before);
  }
}

}  // namespace
}  // namespace velomir::test
