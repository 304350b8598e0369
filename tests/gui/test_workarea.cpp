// test_workarea.cpp -- the main window placed by the X11 work area.
//
// Each case writes _NET_WORKAREA (and _NET_CURRENT_DESKTOP) on the root window
// of its private Xvfb display (1920x1080, started with -noreset so that the
// properties outlive the connection that set them) and only then creates the
// App, which reads them while it is being built; the test then reads back the
// real window's `wm geometry`.
#include "gui_test.hpp"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// After gtest: Xlib defines macros (None, True, Status) that gtest also uses as names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace velomir::test {
namespace {

// A root-window property as a client would set it: its type, format and items.
struct RootProperty {
  const char* name;
  const char* type;  // "CARDINAL", "STRING", "ATOM"
  int format;        // 8, 16 or 32
  std::vector<long> items;
};

// Writes `props` on the root window and waits until the server has them.
void set_root_properties(const std::vector<RootProperty>& props) {
  Display* dpy = XOpenDisplay(nullptr);
  ASSERT_NE(dpy, nullptr) << "no X display";
  Window root = DefaultRootWindow(dpy);
  for (const RootProperty& p : props) {
    Atom name = XInternAtom(dpy, p.name, False);
    Atom type = XInternAtom(dpy, p.type, False);
    // Xlib takes format-32 data as longs, format 8 and 16 as packed bytes/shorts.
    std::vector<unsigned char> bytes;
    std::vector<short> shorts;
    const unsigned char* data = nullptr;
    if (p.format == 32) {
      data = reinterpret_cast<const unsigned char*>(p.items.data());
    } else if (p.format == 16) {
      for (long v : p.items) shorts.push_back(static_cast<short>(v));
      data = reinterpret_cast<const unsigned char*>(shorts.data());
    } else {
      for (long v : p.items) bytes.push_back(static_cast<unsigned char>(v));
      data = bytes.data();
    }
    XChangeProperty(dpy, root, name, type, p.format, PropModeReplace, data, static_cast<int>(p.items.size()));
  }
  XSync(dpy, False);
  XCloseDisplay(dpy);
}

// A CARDINAL as it travels over X: the low 32 bits of a signed value.
long card(long long v) { return static_cast<long>(static_cast<std::uint32_t>(static_cast<std::int64_t>(v))); }

RootProperty workarea(std::vector<long long> values) {
  RootProperty p{"_NET_WORKAREA", "CARDINAL", 32, {}};
  for (long long v : values) p.items.push_back(card(v));
  return p;
}

RootProperty current_desktop(long long n) { return {"_NET_CURRENT_DESKTOP", "CARDINAL", 32, {card(n)}}; }

struct WorkAreaCase {
  const char* label;
  std::vector<RootProperty> props;
  const char* geometry;
};

void PrintTo(const WorkAreaCase& c, std::ostream* os) { *os << c.label; }

// Sets the root properties first, then builds the App.
class WorkArea : public GuiTest, public ::testing::WithParamInterface<WorkAreaCase> {
 protected:
  void SetUp() override {
    set_root_properties(GetParam().props);
    if (HasFatalFailure()) return;
    GuiTest::SetUp();
  }
};

TEST_P(WorkArea, MainWindowGeometry) {
  update();
  EXPECT_EQ(tk({"wm", "geometry", "."}).str(), GetParam().geometry);
  EXPECT_EQ(tk({"wm", "state", "."}).str(), "normal");
}

const WorkAreaCase kCases[] = {
    {"NoProperty", {}, "1120x760+400+240"},
    {"TaskBarBottom", {workarea({0, 0, 1920, 1040})}, "1120x760+400+200"},
    {"TaskBarLeft", {workarea({62, 0, 1858, 1080})}, "1120x760+431+240"},
    {"TaskBarTop", {workarea({0, 48, 1920, 1032})}, "1120x760+400+240"},
    {"SmallWorkArea", {workarea({0, 0, 1024, 560})}, "944x620+40+20"},
    {"NegativeOrigin", {workarea({-1920, 0, 1920, 1040})}, "1120x760+-1520+200"},
    {"NegativeTop", {workarea({0, -300, 1366, 728})}, "1120x620+123+-272"},
    // One entry per desktop; the current desktop's entry is the one in force.
    {"SecondDesktop", {workarea({0, 0, 1920, 1080, 62, 0, 1858, 1080}), current_desktop(1)}, "1120x760+431+240"},
    {"FirstDesktop", {workarea({0, 0, 1920, 1040, 62, 0, 1858, 1080}), current_desktop(0)}, "1120x760+400+200"},
    {"DesktopPastTheEntries", {workarea({0, 0, 1920, 1040}), current_desktop(1)}, "1120x760+400+200"},
    {"DesktopAllOnes", {workarea({0, 0, 1920, 1040}), current_desktop(0xFFFFFFFFLL)}, "1120x760+400+200"},
    {"DesktopHuge", {workarea({0, 0, 1920, 1040}), current_desktop(0x40000000LL)}, "1120x760+400+200"},
    {"DesktopWrongType",
     {workarea({0, 0, 1920, 1040, 62, 0, 1858, 1080}), {"_NET_CURRENT_DESKTOP", "STRING", 8, {'1'}}},
     "1120x760+400+200"},
    // Malformed work areas leave the whole screen.
    {"TooShort", {workarea({0, 0, 1920})}, "1120x760+400+240"},
    {"Empty", {workarea({})}, "1120x760+400+240"},
    {"WrongFormat", {{"_NET_WORKAREA", "CARDINAL", 16, {0, 0, 1024, 560}}}, "1120x760+400+240"},
    {"WrongType", {{"_NET_WORKAREA", "ATOM", 32, {0, 0, 1024, 560}}}, "1120x760+400+240"},
    {"Text", {{"_NET_WORKAREA", "STRING", 8, {'0', ',', '0'}}}, "1120x760+400+240"},
    {"ZeroWidth", {workarea({0, 0, 0, 560})}, "1120x760+400+240"},
    {"WidthPastInt", {workarea({100, 0, 0xFFFFFFF0LL, 560})}, "1120x760+400+240"},
    {"RightEdgePastInt", {workarea({0x7FFFFF00LL, 0, 1024, 560})}, "1120x760+400+240"},
};

INSTANTIATE_TEST_SUITE_P(X11, WorkArea, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<WorkAreaCase>& info) { return info.param.label; });

}  // namespace
}  // namespace velomir::test
