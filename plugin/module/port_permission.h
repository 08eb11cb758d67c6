#pragma once
// Whether the plug-in may write the parallel port directly, decided once per run at Init, and
// the release at Quit that leaves all eight data lines high.
#include <cstdint>
#include <functional>
#include <string_view>

#include "engine_state.h"
#include "platform/port_access.h"
#include "platform/port_output.h"

namespace kivrel {

inline constexpr std::string_view GiveIoDevicePath = "\\\\.\\giveio";
// Follows the plug-in's title in the caption of a window whose port cannot be reached.
inline constexpr std::string_view PortFailureNote = " - [Не удалось подключиться к LPT-порту]";

// The open of the giveio device: read access, no sharing, existing device only.
platform::DeviceOpenRequest GiveIoOpenRequest();

// Sets PortReady, GiveIoHandle and PortLibraryOpen. On the 9x family no device is opened; on
// the NT family a failed open of giveio is followed by the system's port I/O library (the
// user's inpout32.dll on Windows), and only when that is not there either PortReady stays false
// and the window caption gets the failure text.
void DecidePortAccess(EngineState& state, platform::PortAccessSystem& system,
                      const std::function<void(std::string_view)>& setCaption);

// The lowest address a parallel port has: below it sit the system board's own devices (the DMA
// and interrupt controllers, the timer, the keyboard controller), which a write can hang.
inline constexpr uint16_t LowestParallelPortAddress = 0x100;

// Once the settings are loaded: a PortAddress below LowestParallelPortAddress (a hand-edited
// "Data", or 0 when no settings could be read) is treated as port access that failed, so
// neither the ticks nor Quit write anywhere: PortReady false and the failure text in the caption.
void RefuseSystemBoardAddress(EngineState& state,
                              const std::function<void(std::string_view)>& setCaption);

// Closes GiveIoHandle when one is open (and forgets it), then writes 0xFF to the data port at
// PortAddress when PortReady, whatever the inversion setting; a port library goes last, after
// that write has gone through it.
void ReleasePortAccess(EngineState& state, platform::PortAccessSystem& system,
                       platform::PortOutput& port);

}  // namespace kivrel
