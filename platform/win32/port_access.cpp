#include "platform/win32/port_access.h"

#include <windows.h>

#include "platform/win32/inpout_library.h"
#include "platform/win32/utf16.h"

namespace platform::win32 {

static_assert(GenericRead == GENERIC_READ);
static_assert(OpenExisting == OPEN_EXISTING);
static_assert(FileAttributeNormal == FILE_ATTRIBUTE_NORMAL);
static_assert(sizeof(Handle) >= sizeof(HANDLE));

uint32_t Win32PortAccess::QueryVersion() {
  // The version word is exactly what the decision needs: its high bit tells the family apart.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  return static_cast<uint32_t>(GetVersion());
#pragma GCC diagnostic pop
}

Handle Win32PortAccess::OpenDevice(const DeviceOpenRequest& request) {
  // No security attributes and no template are the only choices the portable side can make;
  // anything else would need Win32 objects it does not have.
  if (request.WithSecurityAttributes || request.WithTemplate) return InvalidHandle;
  const std::wstring path = ToUtf16(request.Path);
  HANDLE h = CreateFileW(path.c_str(), request.DesiredAccess, request.ShareMode, nullptr,
                         request.CreationDisposition, request.FlagsAndAttributes, nullptr);
  if (h == INVALID_HANDLE_VALUE || h == nullptr) return InvalidHandle;
  return reinterpret_cast<Handle>(h);
}

void Win32PortAccess::CloseDevice(Handle handle) {
  if (handle == InvalidHandle) return;
  CloseHandle(reinterpret_cast<HANDLE>(handle));
}

bool Win32PortAccess::OpenPortLibrary() { return library_ != nullptr && library_->Open(); }

void Win32PortAccess::ClosePortLibrary() {
  if (library_ != nullptr) library_->Close();
}

}  // namespace platform::win32
