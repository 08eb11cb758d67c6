#pragma once
// What the companion's port connection needs from the OS, one method per system call and with
// that call's own parameters, so the order and arguments of the service set-up can be checked
// in tests: the version query, the device file, the thread's last-error code, loading a library
// and fetching entry points by name, calls through those entry points into the service control
// manager, and the processor's 8-bit port instructions.
//
// Entry points are opaque numbers here: on Windows they are GetProcAddress results, and the
// Call* methods call through them as function pointers, so the program never links against the
// service functions. Null (0) is a missing entry, library or handle, as in Win32.
#include <cstdint>
#include <string_view>

#include "platform/handle.h"

namespace platform {

using ModuleHandle = std::uintptr_t;   // HMODULE; 0 when not loaded
using ProcEntry = std::uintptr_t;      // FARPROC; 0 when the name is not exported
using ServiceHandle = std::uintptr_t;  // SC_HANDLE; 0 when the call failed

// The Win32 numbers used by the connection (the Win32 backend checks they match).
inline constexpr uint32_t VerPlatformWin32Nt = 2;
inline constexpr uint32_t OsVersionInfoASize = 148;
inline constexpr uint32_t LptGenericReadWrite = 0xC0000000u;
inline constexpr uint32_t LptFileShareReadWrite = 3;
inline constexpr uint32_t LptOpenExisting = 3;
inline constexpr uint32_t LptFileAttributeNormal = 0x80;
inline constexpr uint32_t ServiceKernelDriver = 1;
inline constexpr uint32_t ServiceDemandStart = 3;
inline constexpr uint32_t ServiceErrorNormal = 1;

class LptSystem {
 public:
  virtual ~LptSystem() = default;

  // GetVersionExA with the structure's size field set to structSize; on success the platform
  // id (1: 9x family, 2: NT family) is stored. False when the query failed.
  virtual bool GetVersionExA(uint32_t structSize, uint32_t& platformId) = 0;

  // Strings are null-terminated ANSI texts; a null pointer stands for Win32's NULL.
  virtual Handle CreateFileA(const char* fileName, uint32_t desiredAccess, uint32_t shareMode,
                             const void* securityAttributes, uint32_t creationDisposition,
                             uint32_t flagsAndAttributes, Handle templateFile) = 0;
  virtual bool DeviceIoControl(Handle device, uint32_t ioControlCode, const void* inBuffer,
                               uint32_t inBufferSize, void* outBuffer, uint32_t outBufferSize,
                               uint32_t* bytesReturned, void* overlapped) = 0;
  virtual bool CloseHandle(Handle object) = 0;

  virtual void SetLastError(uint32_t code) = 0;
  virtual uint32_t GetLastError() = 0;

  virtual ModuleHandle LoadLibraryA(const char* fileName) = 0;
  virtual ProcEntry GetProcAddress(ModuleHandle module, const char* procName) = 0;
  virtual bool FreeLibrary(ModuleHandle module) = 0;

  // Calls through entry points fetched with GetProcAddress; each takes the entry of the
  // function it names (OpenSCManagerA, CreateServiceA, ...) and that function's parameters.
  virtual ServiceHandle CallOpenSCManagerA(ProcEntry entry, const char* machineName,
                                           const char* databaseName, uint32_t desiredAccess) = 0;
  virtual ServiceHandle CallCreateServiceA(ProcEntry entry, ServiceHandle manager,
                                           const char* serviceName, const char* displayName,
                                           uint32_t desiredAccess, uint32_t serviceType,
                                           uint32_t startType, uint32_t errorControl,
                                           const char* binaryPathName, const char* loadOrderGroup,
                                           uint32_t* tagId, const char* dependencies,
                                           const char* serviceStartName, const char* password) = 0;
  virtual ServiceHandle CallOpenServiceA(ProcEntry entry, ServiceHandle manager,
                                         const char* serviceName, uint32_t desiredAccess) = 0;
  virtual bool CallStartServiceA(ProcEntry entry, ServiceHandle service, uint32_t numServiceArgs,
                                 const char** serviceArgVectors) = 0;
  virtual bool CallDeleteService(ProcEntry entry, ServiceHandle service) = 0;
  virtual bool CallCloseServiceHandle(ProcEntry entry, ServiceHandle object) = 0;

  // The processor's 8-bit port input and output instructions at an I/O address.
  virtual uint8_t PortReadByte(uint16_t address) = 0;
  virtual void PortWriteByte(uint16_t address, uint8_t value) = 0;
};

}  // namespace platform
