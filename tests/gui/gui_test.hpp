// gui_test.hpp -- what the GUI tests share: a real App on a private Xvfb
// display, and ways to drive the real event loop.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "app.hpp"

namespace velomir::test {

// A test with its own App (each test case runs in a process of its own).
class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  App& app() { return *app_; }
  // Runs one toolkit command on the App's interpreter.
  tcl::Obj tk(std::initializer_list<tcl::Obj> words);
  // Runs a Tcl script of the test's own (never with program data spliced in).
  tcl::Obj script(const std::string& text);
  // Processes every pending event.
  void update();
  // Runs the event loop for `ms` milliseconds.
  void pump(int ms);
  // Runs the event loop until `done` holds or `timeout_ms` passes.
  bool wait_until(const std::function<bool()>& done, int timeout_ms = 20000);
  std::string cget(const std::string& path, const std::string& option);

  std::unique_ptr<App> app_;
};

}  // namespace velomir::test
