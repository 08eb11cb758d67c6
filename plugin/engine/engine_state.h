#pragma once
// The plug-in's one set of working data: the host's latest spectrum, the lamp engine's per-bin
// arrays, the settings, the run-time counters, the window objects, and the constant tables.
// Every part of the plug-in reads and writes the same EngineState; there is one per loaded
// plug-in (see plugin_instance.h). All of it starts at zero.
#include <array>
#include <cstdint>

#include "platform/handle.h"
#include "silence_gate.h"

namespace ui {
class Bitmap;
}

namespace kivrel {

class TForm1;
class TForm2;
class TForm3;

// ---- Constant tables ---------------------------------------------------------------------

inline constexpr int32_t Bins = 576;       // bins of the host's spectrum
inline constexpr int32_t FullScale = 250;  // amplitude full scale and graph height
inline constexpr int32_t GraphLeft = 10;   // graph's top-left corner on the main window
inline constexpr int32_t GraphTop = 10;
inline constexpr uint8_t PeakHoldTicks = 3;      // display ticks between falls of PeakLine
inline constexpr uint8_t FallHoldTicks = 0;      // display ticks between falls of FallBars
inline constexpr uint8_t FallStep = 2;           // fall of FallBars per step
inline constexpr int32_t CurveBytes = Bins * 4;  // byte size of a per-bin array
inline constexpr int32_t HistoryRows = 20;       // auto-calibration history depth
inline constexpr int32_t LampCount = 8;
inline constexpr int32_t BandCount = 8;
inline constexpr int32_t StepCount = 50;               // rows of the running-fire step table
inline constexpr int32_t ProgramCount = 5;             // running-fire programs
inline constexpr int32_t SegmentCount = 23;            // curve segments
inline constexpr int32_t NoBand = 9;                   // LampBand entry: the lamp follows no band
inline constexpr int32_t GraphWidth = Bins + 2;        // 578
inline constexpr int32_t GraphHeight = FullScale + 2;  // 252
inline constexpr int32_t LampBitmapWidth = 272;
inline constexpr int32_t LampBitmapHeight = 26;

// Level effect patterns; lamp k is bit (8 - k).
inline constexpr std::array<uint8_t, 5> PatternCentre{0x00, 0x18, 0x3C, 0x7E, 0xFF};
inline constexpr std::array<uint8_t, 5> PatternEdge{0x00, 0x81, 0xC3, 0xE7, 0xFF};
inline constexpr std::array<uint8_t, 9> PatternRise{0x00, 0x01, 0x03, 0x07, 0x0F,
                                                    0x1F, 0x3F, 0x7F, 0xFF};
inline constexpr std::array<uint8_t, 9> PatternFall{0x00, 0x80, 0xC0, 0xE0, 0xF0,
                                                    0xF8, 0xFC, 0xFE, 0xFF};

// Curve segments: segment 1 is bins 0..25, segments 2..23 are 25 bins each.
inline constexpr std::array<int32_t, SegmentCount> SegmentFirst = [] {
  std::array<int32_t, SegmentCount> a{};
  for (int32_t s = 0; s < SegmentCount; ++s) a[s] = s == 0 ? 0 : 26 + 25 * (s - 1);
  return a;
}();
inline constexpr std::array<int32_t, SegmentCount> SegmentLast = [] {
  std::array<int32_t, SegmentCount> a{};
  for (int32_t s = 0; s < SegmentCount; ++s) a[s] = 25 + 25 * s;
  return a;
}();

struct IntRect {
  int32_t Left, Top, Right, Bottom;
};

// Lamp indicator circles, lamp k = index k - 1.
inline constexpr std::array<IntRect, LampCount> LampDotRects = [] {
  std::array<IntRect, LampCount> a{};
  for (int32_t k = 1; k <= LampCount; ++k)
    a[k - 1] = IntRect{4 + 35 * (k - 1), 3, 23 + 35 * (k - 1), 22};
  return a;
}();

// Band marker colours of bands 1..8, colour words 0x00BBGGRR.
inline constexpr std::array<uint32_t, BandCount> BandColours{
    0xFF80FF, 0x0080FF, 0x00FFFF, 0x80FF80, 0xFFFF00, 0x804000, 0x800080, 0x808040};

namespace detail {
constexpr bool SegmentsCoverAllBinsOnce() {
  int32_t next = 0;
  for (int32_t s = 0; s < SegmentCount; ++s) {
    if (SegmentFirst[s] != next || SegmentLast[s] < SegmentFirst[s]) return false;
    next = SegmentLast[s] + 1;
  }
  return next == Bins;
}
template <std::size_t N>
constexpr bool PatternGrowsToFull(const std::array<uint8_t, N>& t) {
  if (t[0] != 0x00 || t[N - 1] != 0xFF) return false;
  for (std::size_t i = 1; i < N; ++i)
    if ((t[i] & t[i - 1]) != t[i - 1] || t[i] == t[i - 1]) return false;  // each adds lamps
  return true;
}
}  // namespace detail

static_assert(detail::SegmentsCoverAllBinsOnce(), "segments must cover 0..575 exactly once");
static_assert(SegmentLast[0] - SegmentFirst[0] + 1 == 26 && SegmentFirst[22] == 551);
static_assert(detail::PatternGrowsToFull(PatternCentre) &&
              detail::PatternGrowsToFull(PatternEdge) && detail::PatternGrowsToFull(PatternRise) &&
              detail::PatternGrowsToFull(PatternFall));
static_assert(LampDotRects[7].Left == 249 && LampDotRects[7].Right == 268);
static_assert(CurveBytes == 2304);

// ---- The state -----------------------------------------------------------------------------

using BinArray = std::array<int32_t, Bins>;

// What the fill of each bin needs from the reference curve, worked out again only when the curve
// differs from the one they were made from (the engine compares at every tick, so any writer of
// ThresholdCurve, a dialog or a loaded settings store, is seen). For an entry c in 1..FullScale
// the fill of amplitude a is (min(a, c) x R) >> 16 with R = (FullScale x 65536) div c rounded
// up, split as R = High x 65536 + Low so that 16-bit lanes hold every part; an entry of 0 or
// below is always full (Floor = FullScale).
struct FillTables {
  bool Built = false;
  bool Regular = false;  // every entry at most FullScale: the tables apply to every bin
  BinArray Curve{};      // the curve they were made from
  std::array<uint16_t, Bins> Cap{};
  std::array<uint16_t, Bins> High{};
  std::array<uint16_t, Bins> Low{};
  std::array<uint16_t, Bins> Floor{};
};

struct EngineState {
  // Host data: row 0 = channel 0, row 1 = channel 1, written by Render.
  std::array<std::array<uint8_t, Bins>, 2> SpectrumBytes{};

  // Per-bin arrays.
  BinArray Amplitude{};
  BinArray ThresholdCurve{};
  BinArray SavedCurve{};
  // History row r (1..20) is History[r - 1].
  std::array<BinArray, HistoryRows> History{};
  // The sum of the 20 history rows, kept up to date by every capture (see StoreHistoryRow).
  BinArray HistoryTotal{};
  BinArray HistorySum{};
  BinArray PeakLine{};
  BinArray FallBars{};

  // Settings.
  int32_t Duration = 0;
  bool BrightMode = false;
  bool RightSide = false;
  bool CentreMode = false;
  int32_t Sens = 0;
  int32_t DownLimit = 0;
  int32_t UseAuto = 0;
  int32_t AutoPeriod = 0;
  bool SaveOnOff = false;
  int32_t Level = 0;
  bool EffectLevel = false;
  bool EffectCMU = false;
  bool EffectStreamy = false;
  bool EffectInversion = false;
  std::array<int32_t, BandCount> BandFrom{};
  std::array<int32_t, BandCount> BandTo{};
  std::array<int32_t, BandCount> BandSens{};
  std::array<int32_t, LampCount> LampBand{};                      // per lamp column
  std::array<std::array<int32_t, StepCount>, LampCount> Steps{};  // [lamp column][step]
  std::array<int32_t, ProgramCount> RunFrom{};
  std::array<int32_t, ProgramCount> RunTo{};
  int32_t Speed = 0;
  bool ShowGraphics = false;
  uint16_t PortAddress = 0;

  // Run-time variables.
  uint8_t LampByte = 0;
  std::array<int32_t, LampCount> LampTimers{};  // per bit: entry n belongs to bit n
  uint8_t RunByte = 0;
  int32_t RunStep = 0;
  int32_t RunEditEnd = 0;
  int32_t BandEditEnd = 0;
  int32_t HistoryIndex = 0;
  int32_t AutoCountdown = 0;
  int32_t PrevUseAuto = 0;
  uint8_t PeakTick = 0;
  uint8_t FallTick = 0;
  int32_t MouseY = 0;
  bool PortReady = false;
  platform::Handle GiveIoHandle = platform::InvalidHandle;
  // Where giveio cannot be opened, a port I/O library the user installed may do the writes;
  // true while this run holds it open.
  bool PortLibraryOpen = false;
  // Off unless the Linux program switches it on; never stored with the plug-in's settings.
  SilenceGate Gate;
  FillTables Fill{};
  // What the display last made, so that a display tick redoes only what changed: whether
  // GraphBitmap holds a composed graph, whether the window shows it (false until it is first
  // copied there, and again once the graph area was blanked or repainted by the window system),
  // and the picture and byte of the lamp strip last shown (null: none yet).
  bool GraphComposed = false;
  bool GraphShown = false;
  const void* LampsShownOn = nullptr;
  uint8_t LampsShownByte = 0;
  // Display ticks run so far (wrapping): a live view of the display, such as the settings page,
  // takes a frame at each, whether or not the window needed any pixels.
  uint32_t DisplayTicks = 0;

  // Objects. Created and destroyed by the plug-in's Init and Quit (the dialogs by the main
  // window's buttons); these are non-owning references, null while the object does not exist.
  TForm1* Form1 = nullptr;
  TForm2* Form2 = nullptr;
  TForm3* Form3 = nullptr;
  ui::Bitmap* GraphBitmap = nullptr;
  ui::Bitmap* LampBitmap = nullptr;
};

}  // namespace kivrel
