#pragma once
// Writing one byte to an I/O port: the processor's 8-bit port output instruction on Windows,
// the parallel-port device or /dev/port on Linux, a recorder in tests.
#include <cstdint>

namespace platform {

class PortOutput {
 public:
  virtual ~PortOutput() = default;
  virtual void WriteByte(uint16_t address, uint8_t value) = 0;
};

}  // namespace platform
