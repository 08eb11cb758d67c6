#pragma once
// Writing a port on Windows: through the port I/O library while it is open, else the
// processor's 8-bit port output instruction, which faults unless the process has been granted
// the ports (the 9x family, or an open giveio handle on the NT family): callers check PortReady.
#include "platform/port_output.h"

namespace platform::win32 {

class InpOutLibrary;

class Win32PortOutput : public PortOutput {
 public:
  Win32PortOutput() = default;
  explicit Win32PortOutput(const InpOutLibrary& library) : library_(&library) {}
  void WriteByte(uint16_t address, uint8_t value) override;

 private:
  const InpOutLibrary* library_ = nullptr;
};

}  // namespace platform::win32
