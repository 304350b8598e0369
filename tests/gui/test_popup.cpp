// test_popup.cpp -- the message window: its kinds, its place over the main
// window, its grab, and the ways it closes; and the window opening while a
// mouse button is held down (a real press through the XTEST extension).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "../support/temp_folder.hpp"
#include "batch_test.hpp"
#include "core/texts.hpp"
#include "gui_test.hpp"
#include "placement.hpp"

// After GoogleTest's headers, whose names X11's macros (None) would replace.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <tk.h>

namespace velomir::test {
namespace {

class Popup : public GuiTest {
 protected:
  std::vector<std::string> toplevels() {
    std::vector<std::string> out;
    for (const tcl::Obj& c : tk({"winfo", "children", "."}).elements()) {
      if (tk({"winfo", "class", c}).str() == "Toplevel") out.push_back(c.str());
    }
    return out;
  }

  // Shows a message window and returns its path.
  std::string show(const std::string& title, const std::string& msg, const std::string* kind = nullptr) {
    const std::vector<std::string> before = toplevels();
    if (kind) {
      app().popup(title, msg, *kind);
    } else {
      app().popup(title, msg);
    }
    const std::vector<std::string> after = toplevels();
    EXPECT_EQ(after.size(), before.size() + 1);
    return after.empty() ? std::string() : after.back();
  }

  std::vector<std::string> children(const std::string& w) {
    std::vector<std::string> out;
    for (const tcl::Obj& c : tk({"winfo", "children", w}).elements()) out.push_back(c.str());
    return out;
  }

  // The parts of a message window: strip, body, symbol, heading, message, button.
  struct Parts {
    std::string strip, body, symbol, heading, message, button;
  };
  Parts parts(const std::string& win) {
    Parts p;
    const std::vector<std::string> top = children(win);
    if (top.size() != 2) {
      ADD_FAILURE() << "the window holds " << top.size() << " widgets";
      return p;
    }
    p.strip = top[0];
    p.body = top[1];
    const std::vector<std::string> inside = children(p.body);
    if (inside.size() != 4) {
      ADD_FAILURE() << "the body holds " << inside.size() << " widgets";
      return p;
    }
    p.symbol = inside[0];
    p.heading = inside[1];
    p.message = inside[2];
    p.button = inside[3];
    return p;
  }
};

TEST_F(Popup, KindDecidesColourAndSymbol) {
  struct Case {
    const char* kind;  // null: not given
    std::string color, symbol;
  };
  const std::vector<Case> cases = {
      {nullptr, std::string(CYAN), "✓"}, {"info", std::string(CYAN), "✓"},  {"warn", "#ffc857", "!"},
      {"error", std::string(RED), "!"},  {"", std::string(CYAN), "!"},      {"Info", std::string(CYAN), "!"},
      {"WARN", std::string(CYAN), "!"},  {"uyarı", std::string(CYAN), "!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind ? c.kind : "(not given)");
    const std::string kind = c.kind ? c.kind : "";
    const std::string win = show("Başlık", "İleti", c.kind ? &kind : nullptr);
    const Parts p = parts(win);
    EXPECT_EQ(cget(p.strip, "-bg"), c.color);
    EXPECT_EQ(cget(p.strip, "-height"), "5");
    EXPECT_EQ(cget(p.symbol, "-text"), c.symbol);
    EXPECT_EQ(cget(p.symbol, "-fg"), c.color);
    EXPECT_EQ(cget(p.button, "-text"), "TAMAM");
    EXPECT_EQ(cget(p.button, "-bg"), c.color);
    EXPECT_EQ(cget(p.button, "-fg"), "#07131a");
    EXPECT_EQ(cget(p.button, "-activebackground"), BLUE);
    EXPECT_EQ(cget(p.button, "-activeforeground"), "white");
    tk({"destroy", win});
  }
}

// Title and message reach the window as they are: brackets, dollar signs
// and braces are text, not script.
TEST_F(Popup, ShowsTitleAndMessageAsGiven) {
  const std::string title = "Dosya [exit] $x {";
  const std::string msg = "Satır bir\nsatır iki } [set y 1] \\";
  const std::string win = show(title, msg);
  update();
  const Parts p = parts(win);
  EXPECT_EQ(tk({"wm", "title", win}).str(), title);
  EXPECT_EQ(cget(p.heading, "-text"), title);
  EXPECT_EQ(cget(p.message, "-text"), msg);
  EXPECT_EQ(cget(p.message, "-wraplength"), "380");
  EXPECT_EQ(cget(p.message, "-justify"), "center");
  EXPECT_EQ(cget(win, "-bg"), BG);
  EXPECT_EQ(cget(p.body, "-bg"), CARD);
  EXPECT_EQ(tk({"wm", "transient", win}).str(), ".");
  EXPECT_EQ(tk({"wm", "resizable", win}).str(), "0 0");
  EXPECT_EQ(tk({"winfo", "parent", win}).str(), ".");
}

// However long the message, the window keeps its size.
TEST_F(Popup, LongMessageWrapsAndTheSizeStays) {
  std::string msg;
  for (int i = 0; i < 80; ++i) msg += "uzun ileti ";
  const std::string win = show("Uzun", msg);
  update();
  const Parts p = parts(win);
  EXPECT_EQ(tk({"winfo", "width", win}).as_int(), 430);
  EXPECT_EQ(tk({"winfo", "height", win}).as_int(), 205);
  EXPECT_LE(tk({"winfo", "reqwidth", p.message}).as_int(), 380 + 2 * 2);
}

TEST_F(Popup, CentringArithmetic) {
  struct Case {
    long long x, y, width, height;
    std::string geometry;
  };
  const std::vector<Case> cases = {
      {100, 50, 1120, 760, "430x205+445+327"}, {100, 50, 1121, 760, "430x205+445+327"},  // floor(691 / 2) = 345
      {0, 0, 1121, 761, "430x205+345+278"},    {-600, 0, 900, 205, "430x205+-365+0"},
      {0, -300, 430, 100, "430x205+0+-353"},  // floor(-105 / 2) = -53
  };
  for (const Case& c : cases) {
    EXPECT_EQ(popup_geometry(c.x, c.y, c.width, c.height), c.geometry) << c.x << " " << c.width;
  }
}

TEST_F(Popup, OpensCentredOnTheMainWindow) {
  tk({"wm", "geometry", ".", "1000x700+150+90"});
  update();
  const long long x = tk({"winfo", "x", "."}).as_int();
  const long long y = tk({"winfo", "y", "."}).as_int();
  const long long w = tk({"winfo", "width", "."}).as_int();
  const long long h = tk({"winfo", "height", "."}).as_int();
  ASSERT_EQ(w, 1000);
  ASSERT_EQ(h, 700);
  const std::string win = show("Orta", "İleti");
  update();
  const std::string expected = "430x205+" + std::to_string(x + 285) + "+" + std::to_string(y + 247);
  EXPECT_EQ(tk({"wm", "geometry", win}).str(), expected);
  EXPECT_EQ(tk({"winfo", "ismapped", win}).str(), "1");
}

// The newest window holds the grab; closing it gives the grab back to no one.
TEST_F(Popup, TwoWindowsGrabPassesToTheSecondAndEndsWithIt) {
  const std::string first = show("Bir", "ilk");
  EXPECT_EQ(tk({"grab", "current"}).str(), first);
  const std::string second = show("İki", "ikinci");
  update();
  EXPECT_EQ(tk({"grab", "current"}).str(), second);
  EXPECT_EQ(tk({"wm", "geometry", first}).str(), tk({"wm", "geometry", second}).str());
  const std::vector<tcl::Obj> order = tk({"wm", "stackorder", "."}).elements();
  ASSERT_GE(order.size(), 2u);
  EXPECT_EQ(order.back().str(), second);

  tk({parts(second).button, "invoke"});
  update();
  EXPECT_EQ(tk({"winfo", "exists", second}).str(), "0");
  EXPECT_EQ(tk({"winfo", "exists", first}).str(), "1");
  EXPECT_EQ(tk({"grab", "current"}).str(), "");
}

// Return closes the window wherever in it the focus is; the close box is
// left to the toolkit's default, which destroys the window.
TEST_F(Popup, ReturnKeyAndCloseBox) {
  for (const bool on_button : {false, true}) {
    SCOPED_TRACE(on_button ? "focus on the button" : "focus on the window");
    const std::string win = show("Tuş", "Return kapatır");
    update();
    EXPECT_EQ(tk({"wm", "protocol", win, "WM_DELETE_WINDOW"}).str(), "");
    const std::string target = on_button ? parts(win).button : win;
    tk({"focus", "-force", target});
    update();
    tk({"event", "generate", target, "<Return>"});
    update();
    EXPECT_EQ(tk({"winfo", "exists", win}).str(), "0");
    EXPECT_EQ(tk({"grab", "current"}).str(), "");
  }
}

// ---- A mouse button held down while the window opens -------------------
//
// With a button down, Tk makes the window's grab global until the button is
// released, and X refuses that for a window not yet viewable: the grab
// cannot be set while the window is being built.

class HeldButton : public Popup {
 protected:
  void SetUp() override {
    Popup::SetUp();
    tk({"wm", "geometry", ".", "1000x700+150+90"});
    update();
  }
  void TearDown() override {
    release();
    if (other_) XCloseDisplay(other_);
    Popup::TearDown();
  }

  Display* display() { return Tk_Display(Tk_MainWindow(app().tk().raw())); }

  // Presses button 1 over the middle of the widget `w` and keeps it down.
  void press_on(const std::string& w) {
    update();
    const long long x = tk({"winfo", "rootx", w}).as_int() + tk({"winfo", "width", w}).as_int() / 2;
    const long long y = tk({"winfo", "rooty", w}).as_int() + tk({"winfo", "height", w}).as_int() / 2;
    XTestFakeMotionEvent(display(), -1, static_cast<int>(x), static_cast<int>(y), CurrentTime);
    XTestFakeButtonEvent(display(), 1, True, CurrentTime);
    XSync(display(), False);
    held_ = true;
    update();
    // The server sees the button down: a grab on a window not yet viewable fails.
    tk({"toplevel", ".unviewable"});
    const tcl::Obj failed = script("list [catch {grab set .unviewable} msg] $msg");
    tk({"destroy", ".unviewable"});
    ASSERT_EQ(failed.str(), "1 {grab failed: window not viewable}");
  }
  void release() {
    if (!held_) return;
    XTestFakeButtonEvent(display(), 1, False, CurrentTime);
    XSync(display(), False);
    held_ = false;
    update();
  }

  // Another client holds the keyboard, so that no global grab of ours can
  // succeed; a local one still can.
  void grab_keyboard_elsewhere() {
    other_ = XOpenDisplay(DisplayString(display()));
    ASSERT_NE(other_, nullptr);
    ASSERT_EQ(XGrabKeyboard(other_, DefaultRootWindow(other_), False, GrabModeAsync, GrabModeAsync, CurrentTime),
              GrabSuccess);
    XSync(other_, False);
  }

  // The toplevel that `open` makes.
  std::string opened_by(const std::function<void()>& open) {
    const std::vector<std::string> before = toplevels();
    open();
    std::vector<std::string> after;
    EXPECT_TRUE(wait_until([&] {
      after = toplevels();
      return after.size() == before.size() + 1;
    }));
    return after.empty() ? std::string() : after.back();
  }

  // The window is complete: every part with its text, its binding, its size
  // and its place over the main window (1000x700, so +285+247 from it).
  void expect_complete(const std::string& win, std::string_view title, const std::string& color,
                       const std::string& symbol) {
    update();
    const Parts p = parts(win);
    EXPECT_EQ(cget(p.strip, "-bg"), color);
    EXPECT_EQ(cget(p.strip, "-height"), "5");
    EXPECT_EQ(cget(p.symbol, "-text"), symbol);
    EXPECT_EQ(cget(p.heading, "-text"), title);
    EXPECT_EQ(tk({"wm", "title", win}).str(), title);
    EXPECT_NE(cget(p.message, "-text"), "");
    EXPECT_EQ(cget(p.button, "-text"), "TAMAM");
    EXPECT_EQ(tk({"bind", win, "<Return>"}).str(), tcl::Obj::list({"destroy", win}).str());
    const long long x = tk({"winfo", "x", "."}).as_int();
    const long long y = tk({"winfo", "y", "."}).as_int();
    EXPECT_EQ(tk({"wm", "geometry", win}).str(),
              "430x205+" + std::to_string(x + 285) + "+" + std::to_string(y + 247));
    EXPECT_EQ(tk({"winfo", "width", win}).as_int(), 430);
    EXPECT_EQ(tk({"winfo", "height", win}).as_int(), 205);
    EXPECT_EQ(tk({"winfo", "ismapped", win}).str(), "1");
  }

  std::string grab_holder() { return tk({"grab", "current"}).str(); }

  Display* other_ = nullptr;
  bool held_ = false;
};

TEST_F(HeldButton, EmptyQueueWarningIsCompleteAndTakesTheGrab) {
  press_on(app().tree);
  const std::string win = opened_by([&] { tk({app().convert_btn, "invoke"}); });
  expect_complete(win, kEmptyQueueTitle, "#ffc857", "!");
  EXPECT_EQ(cget(parts(win).message, "-text"), kEmptyQueueMessage);
  EXPECT_EQ(grab_holder(), win);  // as soon as the window is viewable
  release();
  EXPECT_EQ(grab_holder(), win);
  EXPECT_EQ(tk({"grab", "status", win}).str(), "local");
}

TEST_F(HeldButton, BatchSummaryIsCompleteAndTakesTheGrab) {
  const TempFolder folder("popup");
  const std::string png = (folder.path() / "a.png").string();
  write_bytes(png, noise_png(16, 8, 1));
  app()._add_paths({png});
  press_on(app().tree);
  const std::string win = opened_by([&] { tk({app().convert_btn, "invoke"}); });
  expect_complete(win, kSummaryTitle, std::string(CYAN), "✓");
  EXPECT_EQ(app().tk().get_var(kVarStatus).str(), kStatusDone);
  EXPECT_EQ(grab_holder(), win);
  release();
  EXPECT_EQ(grab_holder(), win);
}

// When even the viewable window cannot take the grab while the button is
// down, it takes it at the release.
TEST_F(HeldButton, GrabRefusedUntilTheReleaseIsTakenThen) {
  grab_keyboard_elsewhere();
  press_on(app().tree);
  const std::string win = opened_by([&] { app().popup("Başlık", "İleti"); });
  expect_complete(win, "Başlık", std::string(CYAN), "✓");
  EXPECT_EQ(grab_holder(), "");
  release();
  EXPECT_EQ(grab_holder(), win);
  EXPECT_EQ(tk({"bind", "all", "<ButtonRelease>"}).str(), "");  // no retry is left
}

// A window closed before it had its grab leaves nothing behind: no command,
// no binding; a later release finds nothing to run.
TEST_F(HeldButton, WindowClosedBeforeItsGrabLeavesNothingBehind) {
  const std::vector<tcl::Obj> commands = tk({"info", "commands"}).elements();
  grab_keyboard_elsewhere();
  press_on(app().tree);
  const std::string win = opened_by([&] { app().popup("Başlık", "İleti"); });
  ASSERT_EQ(grab_holder(), "");
  tk({parts(win).button, "invoke"});
  update();
  EXPECT_EQ(tk({"winfo", "exists", win}).str(), "0");
  EXPECT_EQ(tk({"info", "commands"}).elements().size(), commands.size());
  EXPECT_EQ(tk({"bind", "all", "<ButtonRelease>"}).str(), "");
  release();
  EXPECT_EQ(grab_holder(), "");
}

// Two windows opened while the button is down: the newer one has the grab
// once it can be had, and the first never takes it, not even when the newer
// one has closed first: closing it leaves the first without a grab, as two
// windows always behave.
TEST_F(HeldButton, TheNewerOfTwoWindowsHasTheGrab) {
  grab_keyboard_elsewhere();
  for (const bool close_before_release : {false, true}) {
    SCOPED_TRACE(close_before_release ? "newer one closed before the release" : "closed after it");
    press_on(app().tree);
    const std::string first = opened_by([&] { app().popup("Bir", "ilk"); });
    const std::string second = opened_by([&] { app().popup("İki", "ikinci"); });
    if (close_before_release) tk({parts(second).button, "invoke"});
    release();
    if (!close_before_release) {
      EXPECT_EQ(grab_holder(), second);
      tk({parts(second).button, "invoke"});
    }
    update();
    EXPECT_EQ(tk({"winfo", "exists", first}).str(), "1");
    EXPECT_EQ(grab_holder(), "");
    EXPECT_EQ(tk({"bind", "all", "<ButtonRelease>"}).str(), "");
    tk({"destroy", first});
  }
}

}  // namespace
}  // namespace velomir::test
