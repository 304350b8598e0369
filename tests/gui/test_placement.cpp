// test_placement.cpp -- the main window's placement rule and the geometry
// arithmetic, as pure functions (no toolkit involved).
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "placement.hpp"

namespace velomir {
namespace {

struct PlacementCase {
  platform::WorkArea area;  // left, top, right, bottom
  const char* geometry;
};

void PrintTo(const PlacementCase& c, std::ostream* os) {
  *os << c.area.left << "," << c.area.top << "," << c.area.right << "," << c.area.bottom;
}

class MainWindowPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(MainWindowPlacement, GeometryForWorkArea) {
  const PlacementCase& c = GetParam();
  EXPECT_EQ(main_window_geometry(c.area), c.geometry)
      << "work area " << c.area.left << ", " << c.area.top << ", " << c.area.right << ", " << c.area.bottom;
}

INSTANTIATE_TEST_SUITE_P(
    WorkAreas, MainWindowPlacement,
    ::testing::Values(PlacementCase{{0, 0, 1920, 1040}, "1120x760+400+200"},   // task bar at the bottom
                      PlacementCase{{0, 0, 1920, 1080}, "1120x760+400+240"},   // whole screen
                      PlacementCase{{62, 0, 1920, 1080}, "1120x760+431+240"},  // task bar at the left
                      PlacementCase{{0, 48, 1920, 1080}, "1120x760+400+240"},  // task bar at the top
                      PlacementCase{{0, 0, 2560, 1400}, "1120x760+720+560"},
                      PlacementCase{{0, 0, 1366, 728}, "1120x620+123+28"},
                      PlacementCase{{0, 0, 1365, 768}, "1120x648+122+40"},  // odd spare width
                      PlacementCase{{0, 0, 1280, 730}, "1120x620+80+30"},
                      PlacementCase{{0, 0, 1024, 560}, "944x620+40+20"},
                      PlacementCase{{0, 0, 800, 600}, "900x620+0+20"},  // below the minimum size
                      PlacementCase{{-1920, 0, 0, 1040}, "1120x760+-1520+200"},
                      // Edges of the width and height ranges.
                      PlacementCase{{0, 0, 980, 740}, "900x620+40+40"},
                      PlacementCase{{0, 0, 1200, 880}, "1120x760+40+40"},
                      PlacementCase{{0, 0, 979, 739}, "900x620+39+39"},
                      PlacementCase{{0, 0, 1201, 879}, "1120x759+40+40"},
                      PlacementCase{{0, 0, 1000, 720}, "920x620+40+20"},
                      PlacementCase{{0, 0, 1000, 600}, "920x620+40+20"},
                      // A narrow work area off the origin: its left edge, never past it.
                      PlacementCase{{-500, -700, 100, -100}, "900x620+-500+-680"}));

TEST(FloorDiv, RoundsTowardNegativeInfinity) {
  struct Case {
    long long a, b, q;
  };
  const Case cases[] = {{7, 2, 3},   {6, 2, 3},  {1, 2, 0},  {0, 2, 0},  {-1, 2, -1}, {-2, 2, -1},
                        {-3, 2, -2}, {-7, 2, -4}, {7, -2, -4}, {-7, -2, 3}, {-6, -2, 3}, {-220, 2, -110}};
  for (const Case& c : cases) EXPECT_EQ(floor_div(c.a, c.b), c.q) << c.a << " / " << c.b;
}

TEST(GeometryText, EachNumberInDecimalWithNegativeOffsets) {
  EXPECT_EQ(geometry_text(1120, 760, 400, 240), "1120x760+400+240");
  EXPECT_EQ(geometry_text(900, 620, 0, 0), "900x620+0+0");
  EXPECT_EQ(geometry_text(1120, 760, -1520, 200), "1120x760+-1520+200");
  EXPECT_EQ(geometry_text(430, 205, 7, -35), "430x205+7+-35");
  EXPECT_EQ(geometry_text(1, 1, -1, -1), "1x1+-1+-1");
}

}  // namespace
}  // namespace velomir
