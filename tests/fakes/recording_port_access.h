#pragma once
// A port access system that answers with a configurable version word, open result and port
// library answer, and records every call with its arguments in order.
#include <cstdint>
#include <vector>

#include "platform/port_access.h"

namespace platform::fake {

struct PortAccessCall {
  enum class Kind { QueryVersion, OpenDevice, CloseDevice, OpenPortLibrary, ClosePortLibrary };
  Kind What;
  DeviceOpenRequest Request;  // OpenDevice
  platform::Handle Device =
      InvalidHandle;  // OpenDevice: the handle returned; CloseDevice: the argument
};

class RecordingPortAccess : public PortAccessSystem {
 public:
  // An NT-family version word (5.1) and a failing open, as on a system without the driver.
  uint32_t VersionWord = 0x0A280105u;
  platform::Handle OpenResult = InvalidHandle;
  // No port I/O library, as on most systems.
  bool PortLibraryResult = false;

  uint32_t QueryVersion() override;
  platform::Handle OpenDevice(const DeviceOpenRequest& request) override;
  void CloseDevice(platform::Handle handle) override;
  bool OpenPortLibrary() override;
  void ClosePortLibrary() override;

  const std::vector<PortAccessCall>& Calls() const { return calls_; }
  // How many calls of the kind were made.
  int Count(PortAccessCall::Kind kind) const;

 private:
  std::vector<PortAccessCall> calls_;
};

}  // namespace platform::fake
