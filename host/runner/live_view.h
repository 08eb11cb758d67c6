#pragma once
// The live view of a run in the terminal: the spectrum as a row of bars (low bins given more
// room, as the ear hears them; each bin measured against the reference curve, so a full bar is
// a bin at the curve) with the ends of the eight bands marked under it, the eight lamps
// with their numbers, a level bar and the port byte. It is redrawn in place, a whole frame in one
// write (cursor up, each line overwritten and cleared to its end), never scrolling, fitted to the
// terminal's width (40 columns or more) each time, with the cursor hidden while it runs and shown
// again when it ends.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "engine_state.h"
#include "platform/port_output.h"

namespace kivrel::host {

inline constexpr int LiveViewMinWidth = 40;

// Columns that UTF-8 `text` takes on a terminal (every character here is one column wide).
int DisplayColumns(std::string_view text);

// The terminal's size: columns and rows of `file`'s terminal, else $COLUMNS / $LINES, else 80 x 24.
struct TerminalSize {
  int Columns = 80;
  int Rows = 24;
};
TerminalSize TerminalSizeOf(std::FILE* file);

class LiveView : public platform::PortOutput {
 public:
  LiveView(const EngineState* state, std::FILE* out,
           std::chrono::milliseconds minInterval = std::chrono::milliseconds(33));
  ~LiveView() override;
  void WriteByte(uint16_t address, uint8_t value) override;
  // Draws the last frame and gives the terminal back (cursor shown, below the view).
  void Finish();

  // The frame's lines for a terminal `width` columns wide (at least 40), with `barRows` rows of
  // bars, as drawn (UTF-8 block characters when `utf8`, else ASCII); no line reaches the last
  // column, so nothing wraps.
  static std::vector<std::string> Compose(const EngineState& state, uint8_t portByte, int width,
                                          int barRows, bool utf8);
  // The first bin of each of `columns` spectrum columns (and one past the end), bins 0..575
  // spread so the low octaves get room.
  static std::vector<int> ColumnBins(int columns);

 private:
  void Draw(bool last);

  const EngineState* state_;
  std::FILE* out_;
  std::chrono::milliseconds minInterval_;
  std::chrono::steady_clock::time_point lastDraw_{};
  uint8_t last_ = 0;
  bool any_ = false;
  bool finished_ = false;
  bool utf8_;
  int drawnLines_ = 0;  // lines of the frame on screen (the cursor is on its last)
  int drawnWidth_ = 0;
};

}  // namespace kivrel::host
