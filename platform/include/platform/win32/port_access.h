#pragma once
// The Win32 port access system: GetVersion, CreateFileW and CloseHandle; and, given one, the
// port I/O library that a Win32PortOutput sharing it then writes through.
#include "platform/port_access.h"

namespace platform::win32 {

class InpOutLibrary;

class Win32PortAccess : public PortAccessSystem {
 public:
  Win32PortAccess() = default;
  explicit Win32PortAccess(InpOutLibrary& library) : library_(&library) {}
  uint32_t QueryVersion() override;
  Handle OpenDevice(const DeviceOpenRequest& request) override;
  void CloseDevice(Handle handle) override;
  bool OpenPortLibrary() override;
  void ClosePortLibrary() override;

 private:
  InpOutLibrary* library_ = nullptr;
};

}  // namespace platform::win32
