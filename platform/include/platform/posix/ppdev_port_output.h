#pragma once
// Lamps on a parallel port through the kernel's ppdev driver (/dev/parportN): the port is
// claimed when opened and released when closed; every byte goes to the data register with
// PPWDATA. The address given to WriteByte is ignored: the device is the port.
#include <string>

#include "platform/port_output.h"

namespace platform::posix {

class PpdevPortOutput : public PortOutput {
 public:
  ~PpdevPortOutput() override;
  // Opens and claims the device; false with a message (including what to check) on failure.
  bool Open(const std::string& device, std::string* error);
  void WriteByte(uint16_t address, uint8_t value) override;
  // Releases and closes (also done by the destructor).
  void Close();
  // The first failed write's message, if any (later ones are not repeated).
  const std::string& WriteError() const { return writeError_; }

 private:
  int fd_ = -1;
  bool claimed_ = false;
  std::string device_;
  std::string writeError_;
};

}  // namespace platform::posix
