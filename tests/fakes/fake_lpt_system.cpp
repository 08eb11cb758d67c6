/*
 * Answers the system calls of a port connection from in-memory state, so that no real driver or
 * hardware is touched. Calls check their arguments against the simulated machine's flags and the
 * sets of open handles, set lastError_ on failure while a success leaves it alone, and append one
 * text line with the result. Unless a test presets the flags, the calls build on each other: a
 * loaded library yields entry points, a manager handle yields a service handle, and starting the
 * service sets DriverRunning, which CreateFileA needs to open the device. Register access through
 * the device and through the direct port calls meets in BusRead and BusWrite, so both see the same
 * cells and share one port log.
 */
#include "fakes/fake_lpt_system.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace platform::fake {

namespace {

// The position in this list fixes the entry address EntryOf hands out, so the names must stay
// unique.
constexpr std::array<const char*, 6> kExports = {"OpenSCManagerA", "CloseServiceHandle",
                                                 "CreateServiceA", "StartServiceA",
                                                 "OpenServiceA",   "DeleteService"};
// The bases keep entry points, devices, managers and services in separate number ranges, which
// lets HandleName tell the kind of a handle from its value alone, even after it was closed.
constexpr ProcEntry kEntryBase = 0x77DE0000;
constexpr Handle kDeviceBase = 0x100;
constexpr ServiceHandle kManagerBase = 0x1000;
constexpr ServiceHandle kServiceBase = 0x2000;
constexpr std::string_view kDevice = "\\\\.\\LptAccessAgent";
constexpr uint32_t kIoctlRead = 0x220050;
constexpr uint32_t kIoctlWrite = 0x220060;

// Upper case without padding, so 0x80 prints as "0x80" and 0 as "0x0"; expected call lines have to
// match this form exactly.
std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(v));
  return buf;
}

// Two digits without a prefix, for the bytes of a request list: 5 prints as "05".
std::string Hex2(uint8_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned>(v));
  return buf;
}

// The quotes keep a null pointer (null) apart from an empty string ("") and from the text "null".
// The content is not escaped, so backslashes appear once, as they are in memory.
std::string Str(const char* s) {
  if (!s) return "null";
  std::string out(1, '"');
  out.append(s);
  out.push_back('"');
  return out;
}

// Only presence is recorded, since real addresses differ from run to run and would make the lines
// impossible to compare.
std::string Ptr(const void* p) { return p ? "ptr" : "null"; }

std::string Bool(bool b) { return b ? "TRUE" : "FALSE"; }

// The register a code names, as the driver reads it: the same map as the direct path.
uint16_t CodeAddress(uint8_t code) {
  // The high nibble picks the base and the low three bits the register: 0x12 gives 0x3BC + 2 =
  // 0x3BE and 0x21 gives 0x379. Any selector other than 1 or 2 falls to 0x278, and bit 3 is
  // ignored.
  const unsigned selector = code >> 4;
  const uint16_t base = selector == 1 ? 0x3BC : selector == 2 ? 0x378 : 0x278;
  return static_cast<uint16_t>(base + (code & 0x07));
}

}  // namespace

// Entries lie 0x10 apart starting one step above the base, so OpenSCManagerA is 0x77DE0010 and
// DeleteService 0x77DE0060. Zero is thus free to mean "no such export".
ProcEntry FakeLptSystem::EntryOf(const std::string& name) {
  for (size_t i = 0; i < kExports.size(); ++i) {
    if (name == kExports[i]) return kEntryBase + 0x10 * (i + 1);
  }
  return 0;
}

// Names the function for the call line and shows when the caller passed the wrong entry point. It
// affects the text only: the Call methods carry out their own operation whatever entry they are
// given.
std::string FakeLptSystem::Entry(ProcEntry entry, const char* expected) const {
  if (entry == EntryOf(expected)) return expected;
  std::string through = "unknown entry " + Hex(static_cast<uint32_t>(entry));
  for (const char* name : kExports) {
    if (entry == EntryOf(name)) through = name;
  }
  return std::string(expected) + " via " + through;
}

// The counters start at 1, so the first device 0x101 prints as dev1 and the second service 0x2002
// as svc2. A value outside the known ranges prints as plain hex, which makes a stray handle stand
// out in the log.
std::string FakeLptSystem::HandleName(uintptr_t value) const {
  if (value == InvalidHandle) return "INVALID";
  if (value == 0) return "null";
  if (value == AdvapiModule) return "ADVAPI32";
  if (value >= kServiceBase && value < kServiceBase + 0x1000) {
    return "svc" + std::to_string(value - kServiceBase);
  }
  if (value >= kManagerBase && value < kManagerBase + 0x1000) {
    return "scm" + std::to_string(value - kManagerBase);
  }
  if (value >= kDeviceBase && value < kDeviceBase + 0x100) {
    return "dev" + std::to_string(value - kDeviceBase);
  }
  return Hex(static_cast<uint32_t>(value));
}

// Adding an address again replaces its cell, both kind and value.
void FakeLptSystem::AddLatch(uint16_t address, uint8_t initial) {
  ports_[address] = Cell{true, initial};
}

void FakeLptSystem::AddFixed(uint16_t address, uint8_t value) {
  ports_[address] = Cell{false, value};
}

// For base 0x378 this gives a latch at 0x378, a fixed register at 0x379 and a latch at 0x37A.
void FakeLptSystem::AddPort(uint16_t base, uint8_t data, uint8_t status, uint8_t control) {
  AddLatch(base, data);
  AddFixed(static_cast<uint16_t>(base + 1), status);
  AddLatch(static_cast<uint16_t>(base + 2), control);
}

// Reads without logging, so a test can inspect a register and leave PortLog unchanged.
uint8_t FakeLptSystem::Peek(uint16_t address) const {
  const auto it = ports_.find(address);
  return it == ports_.end() ? 0xFF : it->second.Value;
}

uint8_t FakeLptSystem::BusRead(uint16_t address) {
  const uint8_t value = Peek(address);
  portLog_.push_back({false, address, value});
  return value;
}

// The access is logged before the cell is looked up, so writes to fixed or absent registers appear
// in the log although they change nothing.
void FakeLptSystem::BusWrite(uint16_t address, uint8_t value) {
  portLog_.push_back({true, address, value});
  const auto it = ports_.find(address);
  if (it != ports_.end() && it->second.Latch) it->second.Value = value;
}

bool FakeLptSystem::ValidSc(ServiceHandle handle) const {
  return managers_.count(handle) != 0 || services_.count(handle) != 0;
}

bool FakeLptSystem::GetVersionExA(uint32_t structSize, uint32_t& platformId) {
  // The size must match exactly; on failure platformId keeps the caller's value.
  const bool ok = !VersionQueryFails && structSize == OsVersionInfoASize;
  Record("GetVersionExA(" + std::to_string(structSize) + ") = " + Bool(ok));
  if (!ok) {
    lastError_ = ErrorInvalidParameter;
    return false;
  }
  platformId = PlatformId;
  return true;
}

Handle FakeLptSystem::CreateFileA(const char* fileName, uint32_t desiredAccess, uint32_t shareMode,
                                  const void* securityAttributes, uint32_t creationDisposition,
                                  uint32_t flagsAndAttributes, Handle templateFile) {
  Handle result = InvalidHandle;
  // The null test has to come first, as comparing a string_view with a null pointer is undefined.
  // The name must match to the letter; access, sharing and the other arguments are recorded but do
  // not influence the result.
  if (fileName && kDevice == fileName && DriverRunning) {
    result = kDeviceBase + nextDevice_++;
    devices_.insert(result);
  } else {
    lastError_ = ErrorFileNotFound;
  }
  Record("CreateFileA(" + Str(fileName) + ", " + Hex(desiredAccess) + ", " +
         std::to_string(shareMode) + ", " + Ptr(securityAttributes) + ", " +
         std::to_string(creationDisposition) + ", " + Hex(flagsAndAttributes) + ", " +
         HandleName(templateFile) + ") = " + HandleName(result));
  return result;
}

bool FakeLptSystem::DeviceIoControl(Handle device, uint32_t ioControlCode, const void* inBuffer,
                                    uint32_t inBufferSize, void* outBuffer, uint32_t outBufferSize,
                                    uint32_t* bytesReturned, void* overlapped) {
  // The line is built before the request runs, because the reply may overwrite the input buffer
  // and the byte count; the log therefore shows both as they were on entry.
  std::string line = "DeviceIoControl(" + HandleName(device) + ", " + Hex(ioControlCode) + ", [";
  const auto* in = static_cast<const uint8_t*>(inBuffer);
  for (uint32_t i = 0; in && i < inBufferSize; ++i) {
    if (i) line.push_back(' ');
    line.append(Hex2(in[i]));
  }
  line += "], " + std::to_string(inBufferSize) + ", " +
          (outBuffer == inBuffer ? std::string("same") : Ptr(outBuffer)) + ", " +
          std::to_string(outBufferSize) + ", " +
          (bytesReturned ? "&" + std::to_string(*bytesReturned) : std::string("null")) + ", " +
          Ptr(overlapped) + ")";

  bool ok = true;
  uint32_t error = 0;
  // The first failing check decides the error: an unopened or closed handle wins over bad
  // arguments, and those win over DeviceRequestsFail. A failed request touches no register and
  // leaves the output buffer and byte count alone.
  if (devices_.count(device) == 0) {
    ok = false;
    error = ErrorInvalidHandle;
  } else if ((ioControlCode != kIoctlRead && ioControlCode != kIoctlWrite) || !in || !outBuffer ||
             inBufferSize % 2 != 0 || outBufferSize != inBufferSize || !bytesReturned ||
             overlapped) {
    ok = false;
    error = ErrorInvalidParameter;
  } else if (DeviceRequestsFail) {
    ok = false;
    error = ErrorGenFailure;
  }
  if (ok) {
    // The list is in- and out-buffer at once, so the request is taken in whole first.
    std::vector<uint8_t> pairs(in, in + inBufferSize);
    // The list holds pairs of register code and value, handled in order, so a later pair sees the
    // effect of an earlier one. A read fills in the value: with 0x55 latched at 0x378, the bytes
    // 20 00 come back as 20 55. A write returns its pairs unchanged.
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
      const uint16_t address = CodeAddress(pairs[i]);
      if (ioControlCode == kIoctlRead) {
        pairs[i + 1] = BusRead(address);
      } else {
        BusWrite(address, pairs[i + 1]);
      }
    }
    std::memcpy(outBuffer, pairs.data(), pairs.size());
    *bytesReturned = inBufferSize;
  } else {
    lastError_ = error;
  }
  Record(line + " = " + Bool(ok));
  return ok;
}

bool FakeLptSystem::CloseHandle(Handle object) {
  // erase returns how many handles it removed, so closing the same handle twice fails the second
  // time.
  const bool ok = devices_.erase(object) != 0;
  if (!ok) lastError_ = ErrorInvalidHandle;
  Record("CloseHandle(" + HandleName(object) + ") = " + Bool(ok));
  return ok;
}

void FakeLptSystem::SetLastError(uint32_t code) {
  lastError_ = code;
  Record("SetLastError(" + std::to_string(code) + ")");
}

uint32_t FakeLptSystem::GetLastError() {
  Record("GetLastError() = " + std::to_string(lastError_));
  return lastError_;
}

ModuleHandle FakeLptSystem::LoadLibraryA(const char* fileName) {
  ModuleHandle result = 0;
  // Each load returns the same module value and raises a count that FreeLibrary lowers, so a load
  // without its matching free shows up in LibraryLoads.
  if (AdvapiLoadable && fileName && std::string_view(fileName) == "ADVAPI32.DLL") {
    result = AdvapiModule;
    ++libraryLoads_;
  } else {
    lastError_ = ErrorModNotFound;
  }
  Record("LoadLibraryA(" + Str(fileName) + ") = " + HandleName(result));
  return result;
}

ProcEntry FakeLptSystem::GetProcAddress(ModuleHandle module, const char* procName) {
  ProcEntry result = 0;
  // Names resolve only while the library is loaded, and a name in MissingEntries is treated as not
  // exported. An invalid module also ends in ErrorProcNotFound.
  if (module == AdvapiModule && libraryLoads_ > 0 && procName &&
      MissingEntries.count(procName) == 0) {
    result = EntryOf(procName);
  }
  if (result == 0) lastError_ = ErrorProcNotFound;
  Record("GetProcAddress(" + HandleName(module) + ", " + Str(procName) +
         ") = " + (result ? std::string("entry") : std::string("null")));
  return result;
}

bool FakeLptSystem::FreeLibrary(ModuleHandle module) {
  const bool ok = module == AdvapiModule && libraryLoads_ > 0;
  if (ok) {
    --libraryLoads_;
  } else {
    lastError_ = ErrorModNotFound;
  }
  Record("FreeLibrary(" + HandleName(module) + ") = " + Bool(ok));
  return ok;
}

// Administrator alone decides the outcome; the requested access is only recorded. Each success
// gives a new handle that has to be closed separately.
ServiceHandle FakeLptSystem::CallOpenSCManagerA(ProcEntry entry, const char* machineName,
                                                const char* databaseName, uint32_t desiredAccess) {
  ServiceHandle result = 0;
  if (!Administrator) {
    lastError_ = ErrorAccessDenied;
  } else {
    result = kManagerBase + nextManager_++;
    managers_.insert(result);
  }
  Record(Entry(entry, "OpenSCManagerA") + "(" + Str(machineName) + ", " + Str(databaseName) + ", " +
         Hex(desiredAccess) + ") = " + HandleName(result));
  return result;
}

ServiceHandle FakeLptSystem::CallCreateServiceA(
    ProcEntry entry, ServiceHandle manager, const char* serviceName, const char* displayName,
    uint32_t desiredAccess, uint32_t serviceType, uint32_t startType, uint32_t errorControl,
    const char* binaryPathName, const char* loadOrderGroup, uint32_t* tagId,
    const char* dependencies, const char* serviceStartName, const char* password) {
  ServiceHandle result = 0;
  // The deletion mark is tested before the registration because a marked service is still
  // registered; in the other order it would be reported as already existing.
  if (managers_.count(manager) == 0) {
    lastError_ = ErrorInvalidHandle;
  } else if (ServiceMarkedForDeletion) {
    lastError_ = ErrorServiceMarkedForDelete;
  } else if (ServiceRegistered) {
    lastError_ = ErrorServiceExists;
  } else {
    ServiceRegistered = true;
    // Null strings are stored as empty ones, since std::string cannot be built from a null
    // pointer; the recorded line still tells the two apart.
    Registered = {serviceName ? serviceName : "",
                  displayName ? displayName : "",
                  binaryPathName ? binaryPathName : "",
                  desiredAccess,
                  serviceType,
                  startType,
                  errorControl};
    result = kServiceBase + nextService_++;
    services_.insert(result);
  }
  Record(Entry(entry, "CreateServiceA") + "(" + HandleName(manager) + ", " + Str(serviceName) +
         ", " + Str(displayName) + ", " + Hex(desiredAccess) + ", " + std::to_string(serviceType) +
         ", " + std::to_string(startType) + ", " + std::to_string(errorControl) + ", " +
         Str(binaryPathName) + ", " + Str(loadOrderGroup) + ", " + Ptr(tagId) + ", " +
         Str(dependencies) + ", " + Str(serviceStartName) + ", " + Str(password) +
         ") = " + HandleName(result));
  return result;
}

// The name is compared with a fixed one rather than with Registered.Name, so a service preset
// through ServiceRegistered alone can be opened too. A service marked for deletion still opens.
ServiceHandle FakeLptSystem::CallOpenServiceA(ProcEntry entry, ServiceHandle manager,
                                              const char* serviceName, uint32_t desiredAccess) {
  ServiceHandle result = 0;
  if (managers_.count(manager) == 0) {
    lastError_ = ErrorInvalidHandle;
  } else if (!ServiceRegistered || !serviceName || std::string_view(serviceName) != "lptwdmio") {
    lastError_ = ErrorServiceDoesNotExist;
  } else {
    result = kServiceBase + nextService_++;
    services_.insert(result);
  }
  Record(Entry(entry, "OpenServiceA") + "(" + HandleName(manager) + ", " + Str(serviceName) + ", " +
         Hex(desiredAccess) + ") = " + HandleName(result));
  return result;
}

bool FakeLptSystem::CallStartServiceA(ProcEntry entry, ServiceHandle service,
                                      uint32_t numServiceArgs, const char** serviceArgVectors) {
  bool ok = false;
  // The checks run from handle to driver file and the first match sets the error, so a marked
  // service that is also running reports the mark. Success sets DriverRunning, and no method here
  // clears it again.
  if (services_.count(service) == 0) {
    lastError_ = ErrorInvalidHandle;
  } else if (ServiceMarkedForDeletion) {
    lastError_ = ErrorServiceMarkedForDelete;
  } else if (DriverRunning) {
    lastError_ = ErrorServiceAlreadyRunning;
  } else if (!DriverFilePresent) {
    lastError_ = ErrorFileNotFound;
  } else {
    DriverRunning = true;
    ok = true;
  }
  std::string args = "null";
  // Distinguishes no argument vector (null) from a pointer to a null vector (&null) and to a real
  // one (&ptr).
  if (serviceArgVectors) args = *serviceArgVectors ? "&ptr" : "&null";
  Record(Entry(entry, "StartServiceA") + "(" + HandleName(service) + ", " +
         std::to_string(numServiceArgs) + ", " + args + ") = " + Bool(ok));
  return ok;
}

// Only sets the mark; the registration stays until CallCloseServiceHandle finds no service handle
// open and the driver stopped. A second delete before then fails.
bool FakeLptSystem::CallDeleteService(ProcEntry entry, ServiceHandle service) {
  bool ok = false;
  if (services_.count(service) == 0) {
    lastError_ = ErrorInvalidHandle;
  } else if (ServiceMarkedForDeletion) {
    lastError_ = ErrorServiceMarkedForDelete;
  } else {
    ServiceMarkedForDeletion = true;
    ok = true;
  }
  Record(Entry(entry, "DeleteService") + "(" + HandleName(service) + ") = " + Bool(ok));
  return ok;
}

bool FakeLptSystem::CallCloseServiceHandle(ProcEntry entry, ServiceHandle object) {
  const bool ok = ValidSc(object);
  if (ok) {
    // Manager and service values never coincide in practice use of one set each, so erasing from
    // both removes the handle from whichever set holds it.
    managers_.erase(object);
    services_.erase(object);
    // A registration marked for removal goes when its last handle closes and it does not run.
    if (ServiceMarkedForDeletion && services_.empty() && !DriverRunning) {
      // With svc1 and svc2 open on a marked service, closing svc1 changes nothing here and closing
      // svc2 lets a new create succeed. Registered keeps the last configuration.
      ServiceRegistered = false;
      ServiceMarkedForDeletion = false;
    }
  } else {
    lastError_ = ErrorInvalidHandle;
  }
  Record(Entry(entry, "CloseServiceHandle") + "(" + HandleName(object) + ") = " + Bool(ok));
  return ok;
}

// Leaves an entry in both logs, whereas a read through the driver adds its registers to PortLog
// but appears among the calls as one DeviceIoControl line.
uint8_t FakeLptSystem::PortReadByte(uint16_t address) {
  const uint8_t value = BusRead(address);
  Record("PortReadByte(" + Hex(address) + ") = " + Hex(value));
  return value;
}

void FakeLptSystem::PortWriteByte(uint16_t address, uint8_t value) {
  BusWrite(address, value);
  Record("PortWriteByte(" + Hex(address) + ", " + Hex(value) + ")");
}

}  // namespace platform::fake
