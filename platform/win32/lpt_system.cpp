/*
 * Carries out the portable port connection's calls with the real Windows functions, converting
 * integer handles to Windows types and back. The plain system calls go straight through. The
 * service calls first pass Missing, which rejects a zero entry, then Through, which turns the
 * entry into a typed function pointer, with Sc converting the handles on both sides. Nothing is
 * remembered between calls, and a caller reads the cause of a failed system call with
 * GetLastError.
 */
#include "platform/win32/lpt_system.h"

#include <windows.h>
#include <winsvc.h>

namespace platform::win32 {

// The portable code has its own copies of these Windows values, and they are handed to the system
// unchanged. A wrong copy stops the build here.
static_assert(VerPlatformWin32Nt == VER_PLATFORM_WIN32_NT);
static_assert(OsVersionInfoASize == sizeof(OSVERSIONINFOA));
static_assert(LptGenericReadWrite == (GENERIC_READ | GENERIC_WRITE));
static_assert(LptFileShareReadWrite == (FILE_SHARE_READ | FILE_SHARE_WRITE));
static_assert(LptOpenExisting == OPEN_EXISTING);
static_assert(LptFileAttributeNormal == FILE_ATTRIBUTE_NORMAL);
static_assert(ServiceKernelDriver == SERVICE_KERNEL_DRIVER);
static_assert(ServiceDemandStart == SERVICE_DEMAND_START);
static_assert(ServiceErrorNormal == SERVICE_ERROR_NORMAL);
// Windows handles and entry points travel as these portable types, so each must be wide enough to
// hold a pointer without losing bits.
static_assert(sizeof(Handle) >= sizeof(HANDLE));
static_assert(sizeof(ProcEntry) >= sizeof(FARPROC));
static_assert(sizeof(ServiceHandle) >= sizeof(SC_HANDLE));
static_assert(sizeof(ModuleHandle) >= sizeof(HMODULE));

namespace {

// The service functions' own signatures: they are reached only through GetProcAddress.
using OpenSCManagerAFn = SC_HANDLE(WINAPI*)(LPCSTR, LPCSTR, DWORD);
using CreateServiceAFn = SC_HANDLE(WINAPI*)(SC_HANDLE, LPCSTR, LPCSTR, DWORD, DWORD, DWORD, DWORD,
                                            LPCSTR, LPCSTR, LPDWORD, LPCSTR, LPCSTR, LPCSTR);
using OpenServiceAFn = SC_HANDLE(WINAPI*)(SC_HANDLE, LPCSTR, DWORD);
using StartServiceAFn = BOOL(WINAPI*)(SC_HANDLE, DWORD, LPCSTR*);
using DeleteServiceFn = BOOL(WINAPI*)(SC_HANDLE);
using CloseServiceHandleFn = BOOL(WINAPI*)(SC_HANDLE);

// The cast checks nothing. Fn must match the real function, calling convention included, since on
// 32-bit Windows a mismatch would unbalance the stack.
template <typename Fn>
Fn Through(ProcEntry entry) {
  return reinterpret_cast<Fn>(entry);
}

// The two overloads convert in opposite directions, chosen by the argument's type. A null handle
// and 0 stand for each other.
SC_HANDLE Sc(ServiceHandle h) { return reinterpret_cast<SC_HANDLE>(h); }
ServiceHandle Sc(SC_HANDLE h) { return reinterpret_cast<ServiceHandle>(h); }

// A missing entry fails as the missing function would, instead of jumping to address 0.
bool Missing(ProcEntry entry) {
  // The error code is set here because no system function runs to set it, and the caller would
  // otherwise read a stale one.
  if (entry != 0) return false;
  ::SetLastError(ERROR_PROC_NOT_FOUND);
  return true;
}

}  // namespace

bool Win32LptSystem::GetVersionExA(uint32_t structSize, uint32_t& platformId) {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = structSize;
  // The system fills the structure according to the size it is told, so a size other than that of
  // info is refused before the call. This path leaves the last error as it was.
  if (structSize != sizeof info) return false;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  const BOOL ok = ::GetVersionExA(&info);
#pragma GCC diagnostic pop
  if (!ok) return false;
  platformId = info.dwPlatformId;
  return true;
}

Handle Win32LptSystem::CreateFileA(const char* fileName, uint32_t desiredAccess, uint32_t shareMode,
                                   const void* securityAttributes, uint32_t creationDisposition,
                                   uint32_t flagsAndAttributes, Handle templateFile) {
  HANDLE h = ::CreateFileA(fileName, desiredAccess, shareMode,
                           const_cast<LPSECURITY_ATTRIBUTES>(
                               static_cast<const SECURITY_ATTRIBUTES*>(securityAttributes)),
                           creationDisposition, flagsAndAttributes,
                           reinterpret_cast<HANDLE>(templateFile));
  // A failed open gives the converted INVALID_HANDLE_VALUE, not 0, so callers must not test for
  // zero.
  return reinterpret_cast<Handle>(h);
}

bool Win32LptSystem::DeviceIoControl(Handle device, uint32_t ioControlCode, const void* inBuffer,
                                     uint32_t inBufferSize, void* outBuffer, uint32_t outBufferSize,
                                     uint32_t* bytesReturned, void* overlapped) {
  // DWORD and uint32_t are distinct types on Windows, so the count goes through a local. It starts
  // with the caller's value, which therefore survives if the system writes nothing.
  DWORD count = bytesReturned ? *bytesReturned : 0;
  const BOOL ok =
      ::DeviceIoControl(reinterpret_cast<HANDLE>(device), ioControlCode,
                        const_cast<void*>(inBuffer), inBufferSize, outBuffer, outBufferSize,
                        bytesReturned ? &count : nullptr, static_cast<LPOVERLAPPED>(overlapped));
  if (bytesReturned) *bytesReturned = count;
  return ok != FALSE;
}

bool Win32LptSystem::CloseHandle(Handle object) {
  return ::CloseHandle(reinterpret_cast<HANDLE>(object)) != FALSE;
}

// Windows keeps this code per thread, and later system calls may overwrite it, so read it straight
// after the call that failed.
void Win32LptSystem::SetLastError(uint32_t code) { ::SetLastError(code); }

uint32_t Win32LptSystem::GetLastError() { return ::GetLastError(); }

ModuleHandle Win32LptSystem::LoadLibraryA(const char* fileName) {
  // A failed load gives 0.
  return reinterpret_cast<ModuleHandle>(::LoadLibraryA(fileName));
}

ProcEntry Win32LptSystem::GetProcAddress(ModuleHandle module, const char* procName) {
  // An export that is not found gives 0, which the Call methods catch through Missing.
  return reinterpret_cast<ProcEntry>(::GetProcAddress(reinterpret_cast<HMODULE>(module), procName));
}

// When the last reference goes, entries obtained from the module point to unmapped code and must
// not be called.
bool Win32LptSystem::FreeLibrary(ModuleHandle module) {
  return ::FreeLibrary(reinterpret_cast<HMODULE>(module)) != FALSE;
}

ServiceHandle Win32LptSystem::CallOpenSCManagerA(ProcEntry entry, const char* machineName,
                                                 const char* databaseName, uint32_t desiredAccess) {
  // The 0 matches the null handle the real function returns on failure, so callers need a single
  // test.
  if (Missing(entry)) return 0;
  return Sc(Through<OpenSCManagerAFn>(entry)(machineName, databaseName, desiredAccess));
}

ServiceHandle Win32LptSystem::CallCreateServiceA(
    ProcEntry entry, ServiceHandle manager, const char* serviceName, const char* displayName,
    uint32_t desiredAccess, uint32_t serviceType, uint32_t startType, uint32_t errorControl,
    const char* binaryPathName, const char* loadOrderGroup, uint32_t* tagId,
    const char* dependencies, const char* serviceStartName, const char* password) {
  if (Missing(entry)) return 0;
  // The tag is passed through a DWORD for the same reason as the count in DeviceIoControl. A null
  // tagId stays null, which tells the system that no tag is wanted.
  DWORD tag = tagId ? *tagId : 0;
  const SC_HANDLE service = Through<CreateServiceAFn>(entry)(
      Sc(manager), serviceName, displayName, desiredAccess, serviceType, startType, errorControl,
      binaryPathName, loadOrderGroup, tagId ? &tag : nullptr, dependencies, serviceStartName,
      password);
  if (tagId) *tagId = tag;
  // The caller owns a non-zero result and ends it with CallCloseServiceHandle.
  return Sc(service);
}

ServiceHandle Win32LptSystem::CallOpenServiceA(ProcEntry entry, ServiceHandle manager,
                                               const char* serviceName, uint32_t desiredAccess) {
  if (Missing(entry)) return 0;
  return Sc(Through<OpenServiceAFn>(entry)(Sc(manager), serviceName, desiredAccess));
}

bool Win32LptSystem::CallStartServiceA(ProcEntry entry, ServiceHandle service,
                                       uint32_t numServiceArgs, const char** serviceArgVectors) {
  if (Missing(entry)) return false;
  return Through<StartServiceAFn>(entry)(Sc(service), numServiceArgs, serviceArgVectors) != FALSE;
}

// The system only marks the service for deletion; it goes once its open handles are closed and it
// has stopped.
bool Win32LptSystem::CallDeleteService(ProcEntry entry, ServiceHandle service) {
  if (Missing(entry)) return false;
  return Through<DeleteServiceFn>(entry)(Sc(service)) != FALSE;
}

// Serves manager and service handles alike.
bool Win32LptSystem::CallCloseServiceHandle(ProcEntry entry, ServiceHandle object) {
  if (Missing(entry)) return false;
  return Through<CloseServiceHandleFn>(entry)(Sc(object)) != FALSE;
}

// The port instructions fault on the NT family unless a driver granted them to the process;
// the connection only uses them on the 9x family.
uint8_t Win32LptSystem::PortReadByte(uint16_t address) {
  uint8_t value;
  // The result arrives in AL, and the address is either a constant up to 255 or in DX. volatile
  // keeps the compiler from dropping or merging reads whose value seems unused, and the memory
  // clobber keeps it from moving memory accesses across the instruction.
  __asm__ __volatile__("inb %w1, %b0" : "=a"(value) : "Nd"(address) : "memory");
  return value;
}

void Win32LptSystem::PortWriteByte(uint16_t address, uint8_t value) {
  // The value must be in AL. volatile matters here too, since the instruction has no output the
  // compiler could see being used.
  __asm__ __volatile__("outb %b0, %w1" : : "a"(value), "Nd"(address) : "memory");
}

}  // namespace platform::win32
