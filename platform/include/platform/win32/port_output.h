#pragma once
// The processor's 8-bit port output instruction. It faults unless the process has been granted
// the ports (the 9x family, or an open giveio handle on the NT family): callers check PortReady.
#include "platform/port_output.h"

namespace platform::win32 {

class Win32PortOutput : public PortOutput {
 public:
  void WriteByte(uint16_t address, uint8_t value) override;
};

}  // namespace platform::win32
