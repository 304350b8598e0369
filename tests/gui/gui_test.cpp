// gui_test.cpp -- the GUI tests' harness and main.
#include "gui_test.hpp"

#include <tcl.h>

#include <chrono>
#include <thread>

#include "startup.hpp"

namespace velomir::test {

void GuiTest::SetUp() { app_ = std::make_unique<App>(); }

// GoogleTest calls this even when SetUp threw, and app_ is then still null.
void GuiTest::TearDown() {
  // A batch still running would post into a deleted interpreter.
  if (app_ && app_->bridge) app_->bridge->close();
  app_.reset();
}

tcl::Obj GuiTest::tk(std::initializer_list<tcl::Obj> words) { return app_->tk().call(words); }

tcl::Obj GuiTest::script(const std::string& text) {
  Tcl_Interp* interp = app_->tk().raw();
  tcl::Obj s(text);
  // TCL_EVAL_GLOBAL makes the script's plain variable names global ones, whatever Tcl procedure
  // may be running.
  if (Tcl_EvalObjEx(interp, s.get(), TCL_EVAL_GLOBAL) != TCL_OK) {
    std::string msg = tcl::Obj(Tcl_GetObjResult(interp)).str();
    throw tcl::Error(msg);
  }
  return tcl::Obj(Tcl_GetObjResult(interp));
}

void GuiTest::update() { tk({"update"}); }

void GuiTest::pump(int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    // TCL_DONT_WAIT returns 0 once nothing is ready, so an idle loop gets back to the clock. The
    // deadline is not checked between events: with 2 ms sleeps, pump(5) ends at about 6 ms or
    // later.
    while (Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

bool GuiTest::wait_until(const std::function<bool()>& done, int timeout_ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // Tested before the deadline, so a condition that already holds succeeds even with a timeout of
  // 0.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    while (Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT)) {
      // Asked after each event, so a state that the next queued event would undo is still noticed.
      if (done()) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

std::string GuiTest::cget(const std::string& path, const std::string& option) {
  return tk({path, "cget", option}).str();
}

}  // namespace velomir::test

int main(int argc, char** argv) {
  velomir::startup::prepare(argv[0]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
