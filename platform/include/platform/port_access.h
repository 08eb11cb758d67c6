#pragma once
// What deciding on direct port access needs from the OS: the version word (its high bit is set
// on the 9x family, where any program may use port instructions), and opening and closing the
// access driver's device (on the NT family, an open handle of it grants the process the port
// instructions). The open takes CreateFile's parameters as they are, so tests can check them.
// Where that driver cannot be loaded (64-bit Windows), a port I/O library the user installed
// may write the ports instead: the system's port output then writes through it.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/handle.h"

namespace platform {

// CreateFile's parameter values, with the Win32 numbers (the Win32 backend checks they match).
inline constexpr uint32_t GenericRead = 0x80000000u;
inline constexpr uint32_t OpenExisting = 3;
inline constexpr uint32_t FileAttributeNormal = 0x80;

inline constexpr uint32_t VersionWord9xBit = 0x80000000u;

struct DeviceOpenRequest {
  std::string Path;  // UTF-8, e.g. "\\.\giveio"
  uint32_t DesiredAccess = 0;
  uint32_t ShareMode = 0;  // 0: no sharing
  bool WithSecurityAttributes = false;
  uint32_t CreationDisposition = 0;
  uint32_t FlagsAndAttributes = 0;
  bool WithTemplate = false;
  bool operator==(const DeviceOpenRequest&) const = default;
};

class PortAccessSystem {
 public:
  virtual ~PortAccessSystem() = default;
  // GetVersion's result.
  virtual uint32_t QueryVersion() = 0;
  // InvalidHandle when the device cannot be opened.
  virtual Handle OpenDevice(const DeviceOpenRequest& request) = 0;
  virtual void CloseDevice(Handle handle) = 0;
  // Loads the port I/O library and asks whether its driver is open; true: from now on port
  // writes go through it. False leaves nothing loaded. Systems without one answer false.
  virtual bool OpenPortLibrary() { return false; }
  // Unloads it again; port writes go back to the processor's instructions.
  virtual void ClosePortLibrary() {}
};

}  // namespace platform
