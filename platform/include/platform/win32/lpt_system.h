/*
 * Forwards each call of the portable connection code to one system function or one processor
 * instruction. The class keeps no state, so handles, modules and entry points belong to the
 * caller, who must close or free them. The service functions are reached in steps: LoadLibraryA
 * gives a module, GetProcAddress gives an entry, and the matching Call method takes that entry
 * first. The module has to stay loaded while its entries are in use.
 */
#pragma once
// The companion's port connection on Windows: the real system functions, the service functions
// called through the entry points GetProcAddress returned, and the in/out instructions.
#include "platform/lpt_system.h"

namespace platform::win32 {

class Win32LptSystem : public LptSystem {
 public:
  // structSize must be the size of OSVERSIONINFOA, or the call fails at once. platformId is
  // written only on success.
  bool GetVersionExA(uint32_t structSize, uint32_t& platformId) override;
  Handle CreateFileA(const char* fileName, uint32_t desiredAccess, uint32_t shareMode,
                     const void* securityAttributes, uint32_t creationDisposition,
                     uint32_t flagsAndAttributes, Handle templateFile) override;
  // bytesReturned may be null; otherwise it is read before the call and written after it.
  bool DeviceIoControl(Handle device, uint32_t ioControlCode, const void* inBuffer,
                       uint32_t inBufferSize, void* outBuffer, uint32_t outBufferSize,
                       uint32_t* bytesReturned, void* overlapped) override;
  bool CloseHandle(Handle object) override;
  void SetLastError(uint32_t code) override;
  uint32_t GetLastError() override;
  ModuleHandle LoadLibraryA(const char* fileName) override;
  ProcEntry GetProcAddress(ModuleHandle module, const char* procName) override;
  bool FreeLibrary(ModuleHandle module) override;
  // The Call methods cast entry to the signature their name states without checking it, so it must
  // come from the export of that name. A zero entry is reported as a failure.
  ServiceHandle CallOpenSCManagerA(ProcEntry entry, const char* machineName,
                                   const char* databaseName, uint32_t desiredAccess) override;
  ServiceHandle CallCreateServiceA(ProcEntry entry, ServiceHandle manager, const char* serviceName,
                                   const char* displayName, uint32_t desiredAccess,
                                   uint32_t serviceType, uint32_t startType, uint32_t errorControl,
                                   const char* binaryPathName, const char* loadOrderGroup,
                                   uint32_t* tagId, const char* dependencies,
                                   const char* serviceStartName, const char* password) override;
  ServiceHandle CallOpenServiceA(ProcEntry entry, ServiceHandle manager, const char* serviceName,
                                 uint32_t desiredAccess) override;
  bool CallStartServiceA(ProcEntry entry, ServiceHandle service, uint32_t numServiceArgs,
                         const char** serviceArgVectors) override;
  bool CallDeleteService(ProcEntry entry, ServiceHandle service) override;
  bool CallCloseServiceHandle(ProcEntry entry, ServiceHandle object) override;
  uint8_t PortReadByte(uint16_t address) override;
  void PortWriteByte(uint16_t address, uint8_t value) override;
};

}  // namespace platform::win32
