#pragma once
// An LptSystem that simulates what the port connection talks to: the version query, the
// service control manager with one driver service, the driver file, the driver's device and its
// two register requests, and port registers per I/O address. It records every call in order as
// a line of text with its arguments and result, e.g.
//   CreateFileA("\\.\LptAccessAgent", 0xC0000000, 3, null, 3, 0x80, null) = INVALID
//   OpenSCManagerA(null, null, 0xF003F) = scm1
// Handles are named by kind and number (dev1, scm1, svc1, ADVAPI32); a call made through an
// entry point of another function is recorded as "StartServiceA via OpenServiceA(...)".
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/lpt_system.h"

namespace platform::fake {

// Win32 error codes the simulation reports.
inline constexpr uint32_t ErrorFileNotFound = 2;
inline constexpr uint32_t ErrorAccessDenied = 5;
inline constexpr uint32_t ErrorInvalidHandle = 6;
inline constexpr uint32_t ErrorGenFailure = 31;
inline constexpr uint32_t ErrorInvalidParameter = 87;
inline constexpr uint32_t ErrorModNotFound = 126;
inline constexpr uint32_t ErrorProcNotFound = 127;
inline constexpr uint32_t ErrorServiceAlreadyRunning = 1056;
inline constexpr uint32_t ErrorServiceDoesNotExist = 1060;
inline constexpr uint32_t ErrorServiceMarkedForDelete = 1072;
inline constexpr uint32_t ErrorServiceExists = 1073;

// One access to an I/O address, by the direct instructions or by the simulated driver.
struct PortAccess {
  bool Write = false;
  uint16_t Address = 0;
  uint8_t Value = 0;  // written, or read
  bool operator==(const PortAccess&) const = default;
};

class FakeLptSystem : public LptSystem {
 public:
  // --- The simulated machine; tests set these before constructing a connection. ---
  uint32_t PlatformId = VerPlatformWin32Nt;
  bool VersionQueryFails = false;
  bool AdvapiLoadable = true;
  std::set<std::string> MissingEntries;  // exported names GetProcAddress does not find
  bool Administrator = true;             // OpenSCManagerA needs it
  bool ServiceRegistered = false;
  bool ServiceMarkedForDeletion = false;
  bool DriverFilePresent = true;    // the start fails without it
  bool DriverRunning = false;       // the device opens only while it runs
  bool DeviceRequestsFail = false;  // every DeviceIoControl fails (ERROR_GEN_FAILURE)

  // What CreateServiceA registered.
  struct ServiceConfig {
    std::string Name, DisplayName, BinaryPath;
    uint32_t Access = 0, Type = 0, StartType = 0, ErrorControl = 0;
  };
  ServiceConfig Registered;

  // Port registers. An address nobody added reads 0xFF (a floating bus) and ignores writes.
  // A latch reads back what was last written; a fixed register always reads its value.
  void AddLatch(uint16_t address, uint8_t initial);
  void AddFixed(uint16_t address, uint8_t value);
  // A standard port: latching data and control registers, a fixed status register.
  void AddPort(uint16_t base, uint8_t data = 0x00, uint8_t status = 0x7F, uint8_t control = 0xCC);
  uint8_t Peek(uint16_t address) const;

  // --- What happened. ---
  const std::vector<std::string>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }
  const std::vector<PortAccess>& PortLog() const { return portLog_; }
  void ClearPortLog() { portLog_.clear(); }
  // Handles still open: device handles, service manager and service handles, library loads.
  int OpenDeviceHandles() const { return static_cast<int>(devices_.size()); }
  int OpenServiceHandles() const { return static_cast<int>(managers_.size() + services_.size()); }
  int LibraryLoads() const { return libraryLoads_; }
  uint32_t LastError() const { return lastError_; }

  // --- LptSystem ---
  bool GetVersionExA(uint32_t structSize, uint32_t& platformId) override;
  Handle CreateFileA(const char* fileName, uint32_t desiredAccess, uint32_t shareMode,
                     const void* securityAttributes, uint32_t creationDisposition,
                     uint32_t flagsAndAttributes, Handle templateFile) override;
  bool DeviceIoControl(Handle device, uint32_t ioControlCode, const void* inBuffer,
                       uint32_t inBufferSize, void* outBuffer, uint32_t outBufferSize,
                       uint32_t* bytesReturned, void* overlapped) override;
  bool CloseHandle(Handle object) override;
  void SetLastError(uint32_t code) override;
  uint32_t GetLastError() override;
  ModuleHandle LoadLibraryA(const char* fileName) override;
  ProcEntry GetProcAddress(ModuleHandle module, const char* procName) override;
  bool FreeLibrary(ModuleHandle module) override;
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

  // The entry point GetProcAddress hands out for an exported name (0 for other names).
  static ProcEntry EntryOf(const std::string& name);
  static constexpr ModuleHandle AdvapiModule = 0x77DD0000;

 private:
  struct Cell {
    bool Latch = false;
    uint8_t Value = 0xFF;
  };
  std::string Entry(ProcEntry entry, const char* expected) const;
  std::string HandleName(uintptr_t value) const;
  void Record(std::string line) { calls_.push_back(std::move(line)); }
  uint8_t BusRead(uint16_t address);
  void BusWrite(uint16_t address, uint8_t value);
  bool ValidSc(ServiceHandle handle) const;

  std::vector<std::string> calls_;
  std::vector<PortAccess> portLog_;
  std::map<uint16_t, Cell> ports_;
  std::set<Handle> devices_;
  std::set<ServiceHandle> managers_;
  std::set<ServiceHandle> services_;
  int nextDevice_ = 1;
  int nextManager_ = 1;
  int nextService_ = 1;
  int libraryLoads_ = 0;
  uint32_t lastError_ = 0;
};

}  // namespace platform::fake
