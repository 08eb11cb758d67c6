#include "port_permission.h"

#include <string>

#include "plugin_title.h"

namespace kivrel {

platform::DeviceOpenRequest GiveIoOpenRequest() {
  platform::DeviceOpenRequest r;
  r.Path = std::string(GiveIoDevicePath);
  r.DesiredAccess = platform::GenericRead;
  r.ShareMode = 0;
  r.WithSecurityAttributes = false;
  r.CreationDisposition = platform::OpenExisting;
  r.FlagsAndAttributes = platform::FileAttributeNormal;
  r.WithTemplate = false;
  return r;
}

void DecidePortAccess(EngineState& state, platform::PortAccessSystem& system,
                      const std::function<void(std::string_view)>& setCaption) {
  if ((system.QueryVersion() & platform::VersionWord9xBit) != 0) {
    // The 9x family lets every program use port instructions.
    state.PortReady = true;
    return;
  }
  state.GiveIoHandle = system.OpenDevice(GiveIoOpenRequest());
  if (state.GiveIoHandle != platform::InvalidHandle) {
    state.PortReady = true;
    return;
  }
  // 64-bit Windows loads no giveio; a port I/O library with its own driver may be there.
  state.PortLibraryOpen = system.OpenPortLibrary();
  state.PortReady = state.PortLibraryOpen;
  if (!state.PortReady && setCaption)
    setCaption(std::string(PluginTitle) + std::string(PortFailureNote));
}

void RefuseSystemBoardAddress(EngineState& state,
                              const std::function<void(std::string_view)>& setCaption) {
  if (state.PortAddress >= LowestParallelPortAddress || !state.PortReady) return;
  state.PortReady = false;
  if (setCaption) setCaption(std::string(PluginTitle) + std::string(PortFailureNote));
}

void ReleasePortAccess(EngineState& state, platform::PortAccessSystem& system,
                       platform::PortOutput& port) {
  if (state.GiveIoHandle != platform::InvalidHandle) {
    system.CloseDevice(state.GiveIoHandle);
    // A second release, or the next run's decision, must not see a closed handle as open.
    state.GiveIoHandle = platform::InvalidHandle;
  }
  if (state.PortReady) port.WriteByte(state.PortAddress, 0xFF);
  if (state.PortLibraryOpen) {
    system.ClosePortLibrary();
    state.PortLibraryOpen = false;
  }
}

}  // namespace kivrel
