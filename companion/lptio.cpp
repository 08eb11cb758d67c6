/*
 * Reads and writes parallel port registers through a driver's device or, where that is missing and
 * the system allows it, with direct port access. The constructor settles the path in a fixed
 * order: system family, device, driver service and a second try at the device, then the port
 * probes, which already need a working path. Register calls, single or in lists, end in Transfer,
 * which picks the path by whether the device handle is valid. The destructor undoes the service
 * setup through the entry points fetched then.
 */
#include "lptio.h"

#include <limits>

namespace companion {

// Code 0x22 has 2 in its high half, so base 0x378, and offset 2: address 0x37A.
uint16_t RegisterCodeAddress(uint8_t code) {
  uint16_t base;
  switch (code >> 4) {
    case 1: base = 0x3BC; break;
    case 2: base = 0x378; break;
    default: base = 0x278; break;
  }
  return static_cast<uint16_t>(base + (code & 0x07));
}

TLptPortConnection::TLptPortConnection(platform::LptSystem& system) : system_(system) {
  FHandle = platform::InvalidHandle;
  FServiceStarted = false;
  FAdvapiLib = 0;

  uint32_t platformId = 0;
  if (system_.GetVersionExA(platform::OsVersionInfoASize, platformId)) {
    FIsNT = platformId == platform::VerPlatformWin32Nt;
  } else {
    // Without an answer we cannot know that port instructions are allowed; on the NT family
    // they would fault, so only the driver may be used.
    FIsNT = true;
  }

  system_.SetLastError(0);
  FHandle = OpenDevice();

  // Only the NT family needs the driver; elsewhere a missing device leaves the direct path, and no
  // service is touched.
  if (!HandleValid() && FIsNT) {
    SetUpDriverService();
    system_.SetLastError(0);
    FHandle = OpenDevice();
  }

  // Without an access path the three flags keep their initial false.
  if (IsOpen()) {
    FPresent3BC = ProbePort(PortCode3BC);
    FPresent378 = ProbePort(PortCode378);
    FPresent278 = ProbePort(PortCode278);
  }
}

platform::Handle TLptPortConnection::OpenDevice() {
  return system_.CreateFileA(LptDeviceName, platform::LptGenericReadWrite,
                             platform::LptFileShareReadWrite, nullptr, platform::LptOpenExisting,
                             platform::LptFileAttributeNormal, 0);
}

// All six must be found, even DeleteService, which only the destructor calls: a service that could
// not be removed again is then never registered.
bool TLptPortConnection::FetchEntryPoints() {
  FOpenSCManager = system_.GetProcAddress(FAdvapiLib, "OpenSCManagerA");
  FCloseServiceHandle = system_.GetProcAddress(FAdvapiLib, "CloseServiceHandle");
  FCreateService = system_.GetProcAddress(FAdvapiLib, "CreateServiceA");
  FStartService = system_.GetProcAddress(FAdvapiLib, "StartServiceA");
  FOpenService = system_.GetProcAddress(FAdvapiLib, "OpenServiceA");
  FDeleteService = system_.GetProcAddress(FAdvapiLib, "DeleteService");
  return FOpenSCManager && FCloseServiceHandle && FCreateService && FStartService && FOpenService &&
         FDeleteService;
}

void TLptPortConnection::SetUpDriverService() {
  FAdvapiLib = system_.LoadLibraryA(ServiceLibraryName);
  if (FAdvapiLib == 0) return;
  if (!FetchEntryPoints()) return;

  const platform::ServiceHandle manager =
      system_.CallOpenSCManagerA(FOpenSCManager, nullptr, nullptr, ScManagerAccess);
  if (manager == 0) return;

  FDriverPath = DriverFilePath;
  // Demand start means that registering does not load the driver; the explicit start below does.
  platform::ServiceHandle service = system_.CallCreateServiceA(
      FCreateService, manager, DriverServiceName, DriverDisplayName, ServiceAccess,
      platform::ServiceKernelDriver, platform::ServiceDemandStart, platform::ServiceErrorNormal,
      FDriverPath.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
  if (service == 0) {
    // Usually the service is already registered from an earlier run.
    service = system_.CallOpenServiceA(FOpenService, manager, DriverServiceName, ServiceAccess);
  }
  if (service != 0) {
    FServiceArgs = nullptr;
    // A service that already runs refuses the start; that is as good as a started one.
    system_.CallStartServiceA(FStartService, service, 0, &FServiceArgs);
    // Set once a service handle was obtained, whatever the start returned; the destructor removes
    // the registration on the strength of this flag.
    FServiceStarted = true;
    system_.CallCloseServiceHandle(FCloseServiceHandle, service);
  }
  system_.CallCloseServiceHandle(FCloseServiceHandle, manager);
}

TLptPortConnection::~TLptPortConnection() {
  if (HandleValid()) system_.CloseHandle(FHandle);

  // The flag also implies that the entry points were fetched, so they can be called here. They
  // live in the library, which must therefore be freed last.
  if (FServiceStarted && FIsNT && FAdvapiLib != 0) {
    const platform::ServiceHandle manager =
        system_.CallOpenSCManagerA(FOpenSCManager, nullptr, nullptr, ScManagerAccess);
    if (manager != 0) {
      const platform::ServiceHandle service =
          system_.CallOpenServiceA(FOpenService, manager, DriverServiceName, ServiceAccess);
      if (service != 0) {
        // Only marks the registration for removal; the loaded driver keeps running.
        system_.CallDeleteService(FDeleteService, service);
        system_.CallCloseServiceHandle(FCloseServiceHandle, service);
      }
      system_.CallCloseServiceHandle(FCloseServiceHandle, manager);
    }
    system_.FreeLibrary(FAdvapiLib);
  }
}

// Closed means just one case: the NT family without the device. With no handle, an open connection
// is thus on the direct path.
bool TLptPortConnection::IsOpen() const { return HandleValid() || !FIsNT; }

bool TLptPortConnection::Transfer(uint32_t ioctl, TRegisterPair* pairs, uint32_t count,
                                  bool reading) {
  if (!IsOpen()) return false;
  // Comes before the null check, so an empty list may be a null pointer.
  if (count == 0) return true;
  if (pairs == nullptr) return false;
  // The byte size, 2 per pair, must fit 32 bits; a wrapped size would describe a much shorter
  // buffer.
  if (count > std::numeric_limits<uint32_t>::max() / sizeof(TRegisterPair)) return false;

  if (HandleValid()) {
    const uint32_t size = count * static_cast<uint32_t>(sizeof(TRegisterPair));
    uint32_t bytesReturned = 0;
    // Clears what an earlier call left behind, which would otherwise be taken for a failure of
    // this one.
    system_.SetLastError(0);
    // The driver's own return value is not trusted; it signals success by leaving the
    // thread's last-error code at 0.
    system_.DeviceIoControl(FHandle, ioctl, pairs, size, pairs, size, &bytesReturned, nullptr);
    return system_.GetLastError() == 0;
  }

  // The direct path handles the pairs one by one in list order and has no way to report a failure.
  for (uint32_t i = 0; i < count; ++i) {
    const uint16_t address = RegisterCodeAddress(pairs[i].Code);
    if (reading) {
      pairs[i].Value = PortReadByte(address);
    } else {
      PortWriteByte(address, pairs[i].Value);
    }
  }
  return true;
}

// The control code picks the operation on the device path, the flag on the direct one; the two
// must agree.
bool TLptPortConnection::ReadRegisters(TRegisterPair* pairs, uint32_t count) {
  return Transfer(IoctlReadPorts, pairs, count, true);
}

bool TLptPortConnection::WriteRegisters(TRegisterPair* pairs, uint32_t count) {
  return Transfer(IoctlWritePorts, pairs, count, false);
}

// The outcome is dropped: on a closed connection the value stays at its initial 0, which looks
// like a real reading.
uint8_t TLptPortConnection::ReadRegister(uint8_t port, uint8_t reg) {
  TRegisterPair pair{static_cast<uint8_t>(port | reg), 0};
  ReadRegisters(&pair, 1);
  return pair.Value;
}

bool TLptPortConnection::WriteRegister(uint8_t port, uint8_t reg, uint8_t value) {
  TRegisterPair pair{static_cast<uint8_t>(port | reg), value};
  return WriteRegisters(&pair, 1);
}

// A port counts as present if its data register returns all three patterns; 0x55 and 0xAA together
// test each bit as both 0 and 1. Failing that, a control or status value other than 0x00 and 0xFF
// is enough: control 0xFF with status 0x7F still means present.
bool TLptPortConnection::ProbePort(uint8_t port) {
  const uint8_t saved = ReadRegister(port, RegData);
  bool ok = true;
  // Every write is made even after a mismatch, so the data lines always end at their
  // earlier value; a mismatch only skips the later read-backs.
  for (const uint8_t pattern : {uint8_t{0x00}, uint8_t{0x55}, uint8_t{0xAA}}) {
    WriteRegister(port, RegData, pattern);
    if (ok) ok = ReadRegister(port, RegData) == pattern;
  }
  WriteRegister(port, RegData, saved);
  if (ok) return true;

  const uint8_t control = ReadRegister(port, RegControl);
  if (control != 0x00 && control != 0xFF) return true;
  const uint8_t status = ReadRegister(port, RegStatus);
  return status != 0x00 && status != 0xFF;
}

// Goes straight to the processor's port access without checking the path; Transfer gets here only
// with no device and off the NT family.
uint8_t TLptPortConnection::PortReadByte(uint16_t address) { return system_.PortReadByte(address); }

void TLptPortConnection::PortWriteByte(uint16_t address, uint8_t value) {
  system_.PortWriteByte(address, value);
}

}  // namespace companion
