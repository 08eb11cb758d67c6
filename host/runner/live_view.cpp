#include "live_view.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "outputs.h"

namespace kivrel::host {

namespace {

int EnvNumber(const char* name, int fallback) {
  const char* v = std::getenv(name);
  if (v == nullptr) return fallback;
  char* end = nullptr;
  const long n = std::strtol(v, &end, 10);
  return (end != v && *end == '\0' && n > 0 && n < 10000) ? static_cast<int>(n) : fallback;
}

// One character cell of a bar: the eighths of a block, or ASCII.
std::string Cell(int eighths, bool utf8) {
  static const char* const blocks[] = {" ",      "\u2581", "\u2582", "\u2583", "\u2584",
                                       "\u2585", "\u2586", "\u2587", "\u2588"};
  eighths = std::clamp(eighths, 0, 8);
  if (utf8) return blocks[eighths];
  return eighths >= 8 ? "#" : eighths >= 4 ? ":" : eighths > 0 ? "." : " ";
}

}  // namespace

int DisplayColumns(std::string_view text) {
  int n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

TerminalSize TerminalSizeOf(std::FILE* file) {
  TerminalSize size;
  size.Columns = EnvNumber("COLUMNS", 80);
  size.Rows = EnvNumber("LINES", 24);
  winsize ws{};
  if (file != nullptr && ::ioctl(fileno(file), TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) {
    size.Columns = ws.ws_col;
    if (ws.ws_row > 0) size.Rows = ws.ws_row;
  }
  return size;
}

LiveView::LiveView(const EngineState* state, std::FILE* out, std::chrono::milliseconds minInterval)
    : state_(state), out_(out), minInterval_(minInterval), utf8_(LocaleIsUtf8()) {}

LiveView::~LiveView() { Finish(); }

std::vector<int> LiveView::ColumnBins(int columns) {
  columns = std::max(columns, 1);
  std::vector<int> first(static_cast<std::size_t>(columns) + 1);
  // Bin 0 (the DC end) gets the first column; the rest spread logarithmically from bin 1 to 575,
  // each column at least one bin, and linearly once a column would hold less than one bin.
  for (int c = 0; c <= columns; ++c) {
    const double x = double(c) / columns;
    int bin = static_cast<int>(std::floor(std::pow(double(Bins), x))) - 1;
    if (c > 0) bin = std::max(bin, first[static_cast<std::size_t>(c) - 1] + 1);
    // Never so far that the remaining columns would run out of bins.
    bin = std::min(bin, Bins - (columns - c));
    first[static_cast<std::size_t>(c)] = std::clamp(bin, 0, Bins);
  }
  first[0] = 0;
  first[static_cast<std::size_t>(columns)] = Bins;
  return first;
}

std::vector<std::string> LiveView::Compose(const EngineState& state, uint8_t portByte, int width,
                                           int barRows, bool utf8) {
  width = std::max(width, LiveViewMinWidth);
  barRows = std::clamp(barRows, 1, 16);
  const int usable = width - 1;  // the last column stays empty, so no line wraps
  std::vector<std::string> lines;

  // The spectrum: one column per few bins, the fullest bin of each measured against the
  // reference curve as the engine measures it (a full bar reaches the curve), in eighths of a
  // row.
  const int columns = std::min(usable - 1, static_cast<int>(Bins));
  const std::vector<int> first = ColumnBins(columns);
  std::vector<int> height(static_cast<std::size_t>(columns));
  for (int c = 0; c < columns; ++c) {
    int32_t fullest = 0;
    for (int b = first[c]; b < first[c + 1]; ++b) {
      const int32_t amplitude =
          std::clamp(state.Amplitude[static_cast<std::size_t>(b)], 0, FullScale);
      const int32_t curve = state.ThresholdCurve[static_cast<std::size_t>(b)];
      fullest = std::max(fullest, curve <= amplitude ? FullScale : FullScale * amplitude / curve);
    }
    height[static_cast<std::size_t>(c)] = fullest * barRows * 8 / FullScale;
  }
  for (int row = barRows - 1; row >= 0; --row) {
    std::string line = " ";
    for (int c = 0; c < columns; ++c) line += Cell(height[c] - row * 8, utf8);
    lines.push_back(line);
  }

  // The band ends: each band's first column shows its number, its last a bracket, a rule
  // between; later bands drawn over earlier ones where they share columns.
  auto columnOf = [&](int bin) {
    bin = std::clamp(bin, 0, Bins - 1);
    return static_cast<int>(std::upper_bound(first.begin(), first.end(), bin) - first.begin()) - 1;
  };
  std::vector<std::string> marks(static_cast<std::size_t>(columns), " ");
  for (int b = 0; b < BandCount; ++b) {
    const int from = columnOf(state.BandFrom[b]);
    const int to = std::max(from, columnOf(state.BandTo[b]));
    for (int c = from + 1; c < to; ++c) marks[c] = utf8 ? "\u2500" : "-";
    if (to > from) marks[to] = utf8 ? "\u2524" : "|";
    marks[from] = std::string(1, static_cast<char>('1' + b));
  }
  std::string markLine = " ";
  for (const std::string& m : marks) markLine += m;
  lines.push_back(markLine);

  // The lamps as the plug-in's indicators show them (before inversion), the level, the byte.
  const uint8_t lamps = state.EffectInversion ? uint8_t(~portByte) : portByte;
  std::string lampLine = " ";
  for (int k = 1; k <= LampCount; ++k) {
    const bool lit = (lamps >> (8 - k)) & 1;
    lampLine += std::to_string(k);
    lampLine += utf8 ? (lit ? "\u25CF" : "\u00B7") : (lit ? "O" : ".");
    lampLine += ' ';
  }
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", portByte);
  // Then "[bar] 0xNN", the bar taking what the width leaves (named when there is room).
  const int used = DisplayColumns(lampLine) + 2 + 5;
  std::string label = " level ";
  if (usable - used - static_cast<int>(label.size()) < 10) label = " ";
  const int barWidth = std::clamp(usable - used - static_cast<int>(label.size()), 1, 40);
  int32_t loudest = 0;
  for (int32_t a : state.Amplitude) loudest = std::max(loudest, a);
  const int level = std::clamp(loudest, 0, FullScale) * barWidth / FullScale;
  lampLine += label + "[";
  for (int i = 0; i < barWidth; ++i) lampLine += i < level ? (utf8 ? "\u2588" : "#") : " ";
  lampLine += "] ";
  lampLine += hex;
  lines.push_back(lampLine);
  return lines;
}

void LiveView::Draw(bool last) {
  if (state_ == nullptr) return;
  const TerminalSize size = TerminalSizeOf(out_);
  const int width = std::max(size.Columns, LiveViewMinWidth);
  const int barRows = std::clamp(size.Rows - 4, 2, 8);
  const std::vector<std::string> lines = Compose(*state_, last_, width, barRows, utf8_);
  std::string frame;
  if (drawnLines_ == 0) {
    frame += "\x1b[?25l";  // no cursor blinking across the bars
  } else {
    // Back to the top of the frame on screen; a narrower terminal may have rewrapped it, so
    // clear everything below before drawing.
    frame += "\r";
    if (drawnLines_ > 1) frame += "\x1b[" + std::to_string(drawnLines_ - 1) + "A";
    if (width < drawnWidth_) frame += "\x1b[J";
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    frame += lines[i];
    frame += "\x1b[K";
    if (i + 1 < lines.size()) frame += "\n";
  }
  if (last) frame += "\n\x1b[?25h";
  std::fwrite(frame.data(), 1, frame.size(), out_);
  std::fflush(out_);
  drawnLines_ = last ? 0 : static_cast<int>(lines.size());
  drawnWidth_ = width;
}

void LiveView::WriteByte(uint16_t, uint8_t value) {
  last_ = value;
  any_ = true;
  finished_ = false;
  const auto now = std::chrono::steady_clock::now();
  if (now - lastDraw_ < minInterval_) return;
  lastDraw_ = now;
  Draw(false);
}

void LiveView::Finish() {
  if (!any_ || finished_) return;
  Draw(true);
  finished_ = true;
}

}  // namespace kivrel::host
