// test_main_window.cpp -- the main window's title, size limits and styles.
#include "gui_test.hpp"

namespace velomir::test {
namespace {

class MainWindow : public GuiTest {};

TEST_F(MainWindow, TitleAndMinimumSize) {
  EXPECT_EQ(tk({"wm", "title", "."}).str(), "Velomir v1.3.2");
  EXPECT_EQ(tk({"wm", "minsize", "."}).str(), "900 620");
  EXPECT_EQ(tk({"wm", "state", "."}).str(), "normal");
  EXPECT_EQ(tk({"winfo", "class", "."}).str(), "Tk");
  EXPECT_EQ(cget(".", "-bg"), "#081321");
}

}  // namespace
}  // namespace velomir::test
