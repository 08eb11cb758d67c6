#pragma once
// Direct port writes through /dev/port: the byte goes to the I/O address given to WriteByte
// (the plug-in's PortAddress), as the processor's port instruction would put it there. Needs
// root (or CAP_SYS_RAWIO); the kernel's parport driver may own the port meanwhile, in which
// case ppdev is the better choice.
#include <string>

#include "platform/port_output.h"

namespace platform::posix {

class DevPortOutput : public PortOutput {
 public:
  ~DevPortOutput() override;
  // `path` is /dev/port except in tests.
  bool Open(std::string* error, const std::string& path = "/dev/port");
  // Writes only to the data registers of LPT1..LPT3; any other address is refused (see
  // WriteError) and nothing is written.
  void WriteByte(uint16_t address, uint8_t value) override;
  void Close();
  static bool IsParallelDataRegister(uint16_t address);
  const std::string& WriteError() const { return writeError_; }

 private:
  int fd_ = -1;
  std::string path_;
  std::string writeError_;
};

}  // namespace platform::posix
