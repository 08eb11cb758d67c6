#pragma once
// The Win32 port access system: GetVersion, CreateFileW and CloseHandle.
#include "platform/port_access.h"

namespace platform::win32 {

class Win32PortAccess : public PortAccessSystem {
 public:
  uint32_t QueryVersion() override;
  Handle OpenDevice(const DeviceOpenRequest& request) override;
  void CloseDevice(Handle handle) override;
};

}  // namespace platform::win32
