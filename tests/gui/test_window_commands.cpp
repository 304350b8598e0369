// test_window_commands.cpp -- commands that belong to a window go with it:
// opening and closing the about and appearance windows again and again
// leaves no command and no memory behind, and a window's command may close
// its own window.
#include <malloc.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "gui_test.hpp"

namespace velomir::test {
namespace {

class WindowCommands : public GuiTest {
 protected:
  std::size_t program_commands() { return tk({"info", "commands", "::velomir_cmd*"}).elements().size(); }
  static std::size_t heap_in_use() { return mallinfo2().uordblks; }

  // Opens a window with `open`, presses every button in it (so each of
  // their commands runs once), and closes it as its close box does.
  void open_use_close(const std::function<void()>& open) {
    const std::vector<tcl::Obj> before = tk({"winfo", "children", "."}).elements();
    open();
    const std::vector<tcl::Obj> after = tk({"winfo", "children", "."}).elements();
    ASSERT_EQ(after.size(), before.size() + 1);
    const tcl::Obj win = after.back();
    press_buttons(win.str());
    tk({"destroy", win});
    update();
  }
  void press_buttons(const std::string& w) {
    for (const tcl::Obj& c : tk({"winfo", "children", w}).elements()) {
      // A press may destroy a later sibling (a folding section's body).
      if (!tk({"winfo", "exists", c}).as_bool()) continue;
      if (tk({"winfo", "class", c}).str() == "Button" && !cget(c.str(), "-command").empty()) tk({c, "invoke"});
      press_buttons(c.str());
    }
  }
};

struct Window {
  const char* name;
  void (App::*open)();
};

void PrintTo(const Window& w, std::ostream* os) { *os << w.name; }

class WindowCommandsOf : public WindowCommands, public ::testing::WithParamInterface<Window> {};

TEST_P(WindowCommandsOf, OpenedAndClosedOftenLeaveNothingBehind) {
  const auto open = [&] { (app().*GetParam().open)(); };
  const std::size_t commands = program_commands();
  // Warm up: Tk's caches of fonts and colours, Tcl's object pool and hash
  // tables fill during the first hundred rounds or so.
  for (int i = 0; i < 100; ++i) open_use_close(open);
  EXPECT_EQ(program_commands(), commands);
  const std::size_t heap = heap_in_use();
  for (int i = 0; i < 300; ++i) open_use_close(open);
  EXPECT_EQ(program_commands(), commands);
  // A window's commands and their state come to a few hundred bytes; left
  // behind 300 times they would show here.
  EXPECT_LT(heap_in_use(), heap + 32 * 1024) << "heap grew from " << heap;
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowCommandsOf,
                         ::testing::Values(Window{"About", &App::show_about},
                                           Window{"Appearance", &App::show_settings},
                                           Window{"Licence", &App::show_license}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowCommands, ACommandMayCloseItsOwnWindow) {
  tk({"toplevel", ".own"});
  tk({"button", ".own.b"});
  auto held = std::make_shared<int>(7);
  std::weak_ptr<int> watch = held;
  int seen = 0;
  const tcl::Obj cmd = app().tk().window_command0(".own.b", [this, held, &seen] {
    tk({"destroy", ".own"});
    seen = *held;  // the handler and what it holds outlive its own deletion
  });
  held.reset();
  tk({".own.b", "configure", "-command", tcl::Obj::list({cmd})});
  tk({".own.b", "invoke"});
  EXPECT_EQ(seen, 7);
  EXPECT_TRUE(tk({"info", "commands", cmd}).elements().empty());
  EXPECT_TRUE(watch.expired());
}

TEST_F(WindowCommands, ACommandDeletedFirstLeavesItsWindowAlone) {
  tk({"frame", ".f"});
  const tcl::Obj cmd = app().tk().window_command0(".f", [] {});
  tk({"rename", cmd, ""});
  tk({"destroy", ".f"});  // the window's handler must be gone with the command
  update();
  EXPECT_FALSE(tk({"winfo", "exists", ".f"}).as_bool());
}

TEST_F(WindowCommands, NoSuchWindowIsAnError) {
  const std::size_t commands = program_commands();
  EXPECT_THROW(app().tk().window_command0(".nowhere", [] {}), tcl::Error);
  EXPECT_EQ(program_commands(), commands);
}

}  // namespace
}  // namespace velomir::test
