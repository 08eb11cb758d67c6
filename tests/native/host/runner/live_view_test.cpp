// The live view's frame: fitted to the width, the bars measured against the curve, the band
// ends where the bands are, the lamps with their numbers, the byte.
#include "live_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kivrel::host {
namespace {

std::unique_ptr<EngineState> StateWithBands() {
  auto s = std::make_unique<EngineState>();
  s->ThresholdCurve.fill(100);
  const int from[8] = {1, 4, 7, 15, 46, 131, 261, 421};
  const int to[8] = {3, 6, 14, 45, 130, 260, 420, 575};
  for (int b = 0; b < 8; ++b) {
    s->BandFrom[b] = from[b];
    s->BandTo[b] = to[b];
  }
  return s;
}

TEST(LiveView, ColumnsCoverEveryBinOnceAtAnyWidth) {
  for (int columns : {38, 79, 131, 576}) {
    const std::vector<int> first = LiveView::ColumnBins(columns);
    ASSERT_EQ(first.size(), static_cast<std::size_t>(columns) + 1);
    EXPECT_EQ(first.front(), 0);
    EXPECT_EQ(first.back(), 576);
    for (int c = 0; c < columns; ++c)
      EXPECT_LT(first[c], first[c + 1]) << columns << " column " << c;
    if (columns >= 79) {
      EXPECT_EQ(first[1], 1) << "bin 0 alone, the bass spread out";
    }
  }
}

TEST(LiveView, TheFrameFitsEachWidthAndShowsLampsBandsAndTheByte) {
  auto state = StateWithBands();
  state->Amplitude[2] = 100;   // band 1 at its curve: a full bar
  state->Amplitude[300] = 40;  // 12 eighths of 32: a row and a half
  for (int width : {40, 57, 80, 132, 700}) {
    const std::vector<std::string> lines = LiveView::Compose(*state, 0xA5, width, 4, false);
    ASSERT_EQ(lines.size(), 6u) << "4 rows of bars, the band ends, the lamps";
    for (const std::string& line : lines)
      EXPECT_LE(static_cast<int>(line.size()), width - 1) << width << ": '" << line << "'";
    EXPECT_EQ(lines[5].rfind(" 1O 2. 3O 4. 5. 6O 7. 8O ", 0), 0u) << lines[5];
    EXPECT_EQ(lines[5].substr(lines[5].size() - 4), "0xA5");
    const std::string& marks = lines[4];
    for (char band = '1'; band <= '8'; ++band)
      EXPECT_NE(marks.find(band), std::string::npos) << width << " band " << band << ": " << marks;
    EXPECT_LT(marks.find('1'), marks.find('2'));
    EXPECT_LT(marks.find('7'), marks.find('8'));
    // The column of bin 2 is full in every row; bin 300's reaches half way.
    const int col2 = 1 + [&] {
      const std::vector<int> first = LiveView::ColumnBins(std::min(width - 2, 576));
      int c = 0;
      while (first[c + 1] <= 2) ++c;
      return c;
    }();
    for (int row = 0; row < 4; ++row) EXPECT_EQ(lines[row][col2], '#') << width << " row " << row;
    EXPECT_NE(lines[2].find(':'), std::string::npos) << "half a bar: " << lines[2];
    EXPECT_EQ(lines[1].find(':'), std::string::npos);
  }
}

TEST(LiveView, InversionShowsTheLampsNotThePins) {
  auto state = StateWithBands();
  state->EffectInversion = true;
  const std::vector<std::string> lines = LiveView::Compose(*state, 0x7F, 60, 2, true);
  EXPECT_EQ(lines.back().rfind(" 1\u25CF 2\u00B7 3\u00B7", 0), 0u) << lines.back();
  EXPECT_LE(DisplayColumns(lines.back()), 59);
}

}  // namespace
}  // namespace kivrel::host
