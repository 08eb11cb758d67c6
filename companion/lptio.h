#pragma once
// Unit LPTIO: register access to the three standard parallel ports. On the NT family it goes
// through the LPTWDMIO.SYS driver's device, registering and starting the driver as a service
// when the device is not there; on the 9x family, without the device, it uses the processor's
// port instructions itself. Construction also probes which of the three ports exist.
#include <cstdint>
#include <string>

#include "platform/lpt_system.h"

namespace companion {

// A register code is a port code OR a register offset: bits 7..4 select the port (1: 0x3BC,
// 2: 0x378, anything else: 0x278), bit 3 is ignored, bits 2..0 are added to the base address.
inline constexpr uint8_t PortCode3BC = 0x10;
inline constexpr uint8_t PortCode378 = 0x20;
inline constexpr uint8_t PortCode278 = 0x30;
inline constexpr uint8_t RegData = 0x00;
inline constexpr uint8_t RegStatus = 0x01;
inline constexpr uint8_t RegControl = 0x02;

inline constexpr const char* LptDeviceName = "\\\\.\\LptAccessAgent";
inline constexpr uint32_t IoctlReadPorts = 0x220050;   // type 0x22, function 20, buffered
inline constexpr uint32_t IoctlWritePorts = 0x220060;  // type 0x22, function 24, buffered
inline constexpr uint32_t ScManagerAccess = 0xF003F;   // SC_MANAGER_ALL_ACCESS
inline constexpr uint32_t ServiceAccess = 0xF01FF;     // SERVICE_ALL_ACCESS
inline constexpr const char* DriverServiceName = "lptwdmio";
inline constexpr const char* DriverDisplayName = "LPT port direct access service";
inline constexpr const char* DriverFilePath = "C:\\Program Files\\Winamp\\Plugins\\LPTWDMIO.SYS";
inline constexpr const char* ServiceLibraryName = "ADVAPI32.DLL";

// One register access: the code, and the value written or filled in by a read. A pair list is
// an array of these, 2 bytes per pair with no header; the driver takes the same layout.
struct TRegisterPair {
  uint8_t Code = 0;
  uint8_t Value = 0;
};
static_assert(sizeof(TRegisterPair) == 2);

// The I/O address a register code reaches on the direct path.
uint16_t RegisterCodeAddress(uint8_t code);

class TLptPortConnection {
 public:
  // Opens the device (setting up the driver service when needed) and probes the ports. Never
  // fails: without any access path the connection is simply closed. The system must outlive
  // the connection.
  explicit TLptPortConnection(platform::LptSystem& system);
  // Closes the device, and removes the service registration when this object started it.
  virtual ~TLptPortConnection();
  TLptPortConnection(const TLptPortConnection&) = delete;
  TLptPortConnection& operator=(const TLptPortConnection&) = delete;

  bool IsOpen() const;
  // The pairs are in- and out-buffer at once; a count of 0 succeeds on an open connection
  // without touching any port.
  bool ReadRegisters(TRegisterPair* pairs, uint32_t count);
  bool WriteRegisters(TRegisterPair* pairs, uint32_t count);
  uint8_t ReadRegister(uint8_t port, uint8_t reg);
  bool WriteRegister(uint8_t port, uint8_t reg, uint8_t value);
  bool ProbePort(uint8_t port);
  uint8_t PortReadByte(uint16_t address);
  void PortWriteByte(uint16_t address, uint8_t value);

  // Read-only views of the state the constructor settled.
  platform::Handle DeviceHandle() const { return FHandle; }
  bool IsNT() const { return FIsNT; }
  bool ServiceStarted() const { return FServiceStarted; }
  platform::ModuleHandle AdvapiLib() const { return FAdvapiLib; }
  const std::string& DriverPath() const { return FDriverPath; }
  const char* const* ServiceArgs() const { return &FServiceArgs; }
  bool Present3BC() const { return FPresent3BC; }
  bool Present378() const { return FPresent378; }
  bool Present278() const { return FPresent278; }

 private:
  bool HandleValid() const { return FHandle != platform::InvalidHandle; }
  platform::Handle OpenDevice();
  bool FetchEntryPoints();
  void SetUpDriverService();
  bool Transfer(uint32_t ioctl, TRegisterPair* pairs, uint32_t count, bool reading);

  platform::LptSystem& system_;

  platform::Handle FHandle = platform::InvalidHandle;
  bool FIsNT = false;
  bool FServiceStarted = false;
  platform::ModuleHandle FAdvapiLib = 0;
  std::string FDriverPath;
  const char* FServiceArgs = nullptr;
  platform::ProcEntry FOpenSCManager = 0;
  platform::ProcEntry FCloseServiceHandle = 0;
  platform::ProcEntry FCreateService = 0;
  platform::ProcEntry FStartService = 0;
  platform::ProcEntry FOpenService = 0;
  platform::ProcEntry FDeleteService = 0;
  bool FPresent3BC = false;
  bool FPresent378 = false;
  bool FPresent278 = false;
};

}  // namespace companion
