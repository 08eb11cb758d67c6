#pragma once
// The two records the media player reads from a visualization plug-in, laid out field by field
// as the player expects them (32-bit fields, little-endian, in this order), and the entry points
// behind them. Written from the player's documented record layout; the host fills the fields
// marked "host" before Init.
#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define KIVREL_CDECL __cdecl
#else
#define KIVREL_CDECL
#endif

extern "C" {

struct VisModule;

using VisConfigProc = void(KIVREL_CDECL*)(VisModule*);
using VisInitProc = int32_t(KIVREL_CDECL*)(VisModule*);
using VisRenderProc = int32_t(KIVREL_CDECL*)(VisModule*);
using VisQuitProc = void(KIVREL_CDECL*)(VisModule*);

struct VisModule {
  const char* description;
  void* hwndParent;    // host
  void* hDllInstance;  // host
  int32_t sRate;       // host, not used
  int32_t nCh;         // host, not used
  int32_t latencyMs;
  int32_t delayMs;
  int32_t spectrumNch;
  int32_t waveformNch;
  uint8_t spectrumData[2][576];  // host: channel 0, then channel 1
  uint8_t waveformData[2][576];  // host, not used
  VisConfigProc Config;
  VisInitProc Init;
  VisRenderProc Render;
  VisQuitProc Quit;
  void* userData;
};

using VisGetModuleProc = VisModule*(KIVREL_CDECL*)(int32_t which);

struct VisHeader {
  int32_t version;
  const char* description;
  VisGetModuleProc getModule;
};

using VisGetHeaderProc = VisHeader*(KIVREL_CDECL*)();

}  // extern "C"

#if defined(_WIN32) && !defined(_WIN64)
// The player reads these records by offset; with 32-bit pointers they must sit exactly here.
static_assert(offsetof(VisModule, description) == 0);
static_assert(offsetof(VisModule, hwndParent) == 4);
static_assert(offsetof(VisModule, hDllInstance) == 8);
static_assert(offsetof(VisModule, sRate) == 12);
static_assert(offsetof(VisModule, nCh) == 16);
static_assert(offsetof(VisModule, latencyMs) == 20);
static_assert(offsetof(VisModule, delayMs) == 24);
static_assert(offsetof(VisModule, spectrumNch) == 28);
static_assert(offsetof(VisModule, waveformNch) == 32);
static_assert(offsetof(VisModule, spectrumData) == 36);
static_assert(offsetof(VisModule, waveformData) == 1188);
static_assert(offsetof(VisModule, Config) == 2340);
static_assert(offsetof(VisModule, Init) == 2344);
static_assert(offsetof(VisModule, Render) == 2348);
static_assert(offsetof(VisModule, Quit) == 2352);
static_assert(offsetof(VisModule, userData) == 2356);
static_assert(sizeof(VisModule) == 2360);
static_assert(offsetof(VisHeader, getModule) == 8 && sizeof(VisHeader) == 12);
#endif

namespace kivrel {

inline constexpr int32_t VisHeaderVersion = 0x120;

// The header and module in static data, with the values the player expects.
VisHeader* PluginHeader();
VisModule* KIVREL_CDECL GetModule(int32_t which);

}  // namespace kivrel
