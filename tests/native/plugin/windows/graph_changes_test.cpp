/*
 * Feeds lists of vertical column runs to CoverRuns and checks that the rectangles it returns cover
 * each run without being too many or too large. Each case gives the runs, the room for rectangles
 * and the limits; one helper then tests coverage row by row and the other adds up the area. Runs
 * and rectangles are both half-open, so a run from 20 to 23 is three pixels.
 */
#include "graph_changes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace kivrel {
namespace {

// Each row may lie in a different rectangle, so a run split between two still counts. An empty or
// reversed run, such as 12 to 11, has no rows and is covered even by no rectangles.
bool Covered(const ColumnRun& run, const ui::Rect* parts, int32_t count) {
  for (int32_t y = run.From; y < run.To; ++y) {
    bool in = false;
    for (int32_t i = 0; i < count && !in; ++i)
      in = run.X >= parts[i].Left && run.X < parts[i].Right && y >= parts[i].Top &&
           y < parts[i].Bottom;
    if (!in) return false;
  }
  return true;
}

// Overlaps count twice, since each rectangle is a copy of its own.
int64_t Pixels(const ui::Rect* parts, int32_t count) {
  int64_t n = 0;
  for (int32_t i = 0; i < count; ++i)
    n += int64_t(parts[i].Right - parts[i].Left) * (parts[i].Bottom - parts[i].Top);
  return n;
}

struct CoverCase {
  const char* name;
  std::vector<ColumnRun> runs;
  // Must not exceed 32, the size of the array the span is cut from.
  std::size_t capacity;
  int32_t parts;       // how many rectangles (-1: any number the room allows)
  int64_t mostPixels;  // at most this many pixels copied
};

TEST(CoverRuns, CoversEveryRunWithFewRectanglesAndFewPixels) {
  std::vector<ColumnRun> skyline;  // a falling bar top in every column, heights drifting
  // The top moves one row per 64 columns, from 100 to 109, and the last run ends at 111: one
  // rectangle of 11 rows, hence 576 * 11.
  for (int32_t x = 1; x <= 576; ++x) skyline.push_back({x, 100 + x / 64, 102 + x / 64});
  std::vector<ColumnRun> scattered;  // two-row runs at heights far apart, column by column
  // These are 192 runs for 32 places, so many must be merged.
  for (int32_t x = 1; x <= 576; x += 3)
    scattered.push_back({x, 1 + (x * 97) % 240, 3 + (x * 97) % 240});
  const std::vector<CoverCase> cases = {
      {"nothing", {}, 32, 0, 0},
      {"empty runs", {{5, 10, 10}, {6, 12, 11}}, 32, 0, 0},
      {"one run", {{40, 20, 23}}, 32, 1, 3},
      {"neighbours at one height", {{40, 20, 22}, {41, 20, 22}, {42, 21, 23}}, 32, 1, 9},
      {"far apart in height", {{40, 1, 3}, {41, 240, 242}}, 32, 2, 4},
      // A wide low rectangle costs less than two copies: few rows, pixels are cheap.
      {"far apart in width, same height", {{2, 50, 52}, {570, 50, 52}}, 32, 1, 569 * 2},
      {"a drifting skyline", skyline, 32, 1, 576 * 11},
      {"no room for a second", {{40, 1, 3}, {41, 240, 242}}, 1, 1, 2 * 241},
      {"no room at all", {{40, 1, 3}}, 0, 0, 0},
      {"scattered", scattered, 32, -1, 577 * 242},
      {"five bands far apart",
       {{10, 1, 3}, {10, 60, 62}, {10, 120, 122}, {10, 180, 182}, {10, 240, 242}},
       32,
       5,
       10},
      {"five bands, room for two",
       {{10, 1, 3}, {10, 60, 62}, {10, 120, 122}, {10, 180, 182}, {10, 240, 242}},
       2,
       2,
       2 + 182},
  };
  for (const CoverCase& c : cases) {
    std::array<ui::Rect, 32> parts{};
    const int32_t n = CoverRuns(c.runs, std::span<ui::Rect>(parts.data(), c.capacity));
    if (c.parts >= 0) {
      EXPECT_EQ(n, c.parts) << c.name;
    }
    EXPECT_LE(n, int32_t(c.capacity)) << c.name;
    EXPECT_LE(Pixels(parts.data(), n), c.mostPixels) << c.name;
    // With no room the run stays uncovered by design, so coverage is not checked.
    if (c.capacity == 0) continue;
    for (const ColumnRun& run : c.runs)
      EXPECT_TRUE(Covered(run, parts.data(), n)) << c.name << ": column " << run.X;
  }
}

}  // namespace
}  // namespace kivrel
