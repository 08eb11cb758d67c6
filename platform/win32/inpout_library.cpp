/*
 * Finds a port I/O DLL at run time and sends port writes through it. Open looks in this module's
 * own folder, the system folder and then the absolute PATH folders, and keeps the first DLL that
 * loads if it has the needed exports and says its driver is open. module_ and out32_ are set and
 * cleared together, so Write does nothing while no library is held.
 */
#include "platform/win32/inpout_library.h"

#include <windows.h>

#include <string>
#include <vector>

namespace platform::win32 {

namespace {

constexpr wchar_t LibraryName[] = L"inpout32.dll";

using IsDriverOpenProc = BOOL(__stdcall*)();

// The folder of the module this code is linked into: the plug-in's, not the player's.
std::wstring OwnFolder() {
  HMODULE self = nullptr;
  // The module is found from the address of a function inside it. Its reference count is left
  // alone, so there is nothing to free.
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(&OwnFolder), &self)) {
    return L"";
  }
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameW(self, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return L"";
    // A full buffer means the path was cut. The size doubles from 260 until the path fits, giving
    // up once 33280 was too small.
    if (n < path.size()) {
      std::wstring p(path.data(), n);
      size_t slash = p.find_last_of(L"\\/");
      return slash == std::wstring::npos ? L"" : p.substr(0, slash);
    }
    if (path.size() >= 32768) return L"";
    path.resize(path.size() * 2);
  }
}

std::wstring SystemFolder() {
  wchar_t buf[MAX_PATH];
  UINT n = GetSystemDirectoryW(buf, MAX_PATH);
  // When the buffer is too small the function returns the size it needs, so n must be below
  // MAX_PATH.
  return n > 0 && n < MAX_PATH ? std::wstring(buf, n) : L"";
}

// Absolute folders only: a relative PATH entry would make the current directory, which anyone
// may have chosen, a place a library is loaded from.
bool IsAbsolute(const std::wstring& folder) {
  // "C:\tools" passes; "C:tools" does not, as it depends on the current directory of that drive.
  // The test below accepts network paths, which begin with two slashes.
  if (folder.size() >= 3 && folder[1] == L':' && (folder[2] == L'\\' || folder[2] == L'/'))
    return true;
  return folder.size() >= 2 && (folder[0] == L'\\' || folder[0] == L'/') &&
         (folder[1] == L'\\' || folder[1] == L'/');
}

std::vector<std::wstring> PathFolders() {
  std::vector<std::wstring> folders;
  DWORD n = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (n == 0) return folders;
  std::wstring path(n, L'\0');
  n = GetEnvironmentVariableW(L"PATH", path.data(), n);
  // The first call counts the terminator and the second does not: for "C:\a" they return 5 and 4.
  path.resize(n);
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(L';', start);
    if (end == std::wstring::npos) end = path.size();
    std::wstring folder = path.substr(start, end - start);
    if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"')
      folder = folder.substr(1, folder.size() - 2);
    if (IsAbsolute(folder)) folders.push_back(folder);
    start = end + 1;
  }
  return folders;
}

std::wstring Join(const std::wstring& folder) {
  // Without this an empty folder would give "\inpout32.dll", in the root of the current drive.
  if (folder.empty()) return L"";
  wchar_t last = folder.back();
  return folder + (last == L'\\' || last == L'/' ? L"" : L"\\") + LibraryName;
}

HMODULE LoadFirstFound() {
  std::vector<std::wstring> folders{OwnFolder(), SystemFolder()};
  for (std::wstring& f : PathFolders()) folders.push_back(std::move(f));
  for (const std::wstring& folder : folders) {
    const std::wstring file = Join(folder);
    // A file that exists but does not load does not end the search; the next folder is tried.
    if (file.empty() || GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
    // Its own dependencies are looked for beside it first.
    if (HMODULE m = LoadLibraryExW(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)) return m;
  }
  return nullptr;
}

template <typename Proc>
Proc Export(HMODULE module, const char* name) {
  return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

InpOutLibrary::~InpOutLibrary() { Close(); }

bool InpOutLibrary::Open() {
  Close();
  HMODULE m = LoadFirstFound();
  if (m == nullptr) return false;
  auto isOpen = Export<IsDriverOpenProc>(m, "IsInpOutDriverOpen");
  auto out32 = Export<Out32Proc>(m, "Out32");
  // The null tests come first, so isOpen is called only when it was found.
  if (isOpen == nullptr || out32 == nullptr || GetProcAddress(m, "Inp32") == nullptr || !isOpen()) {
    FreeLibrary(m);
    return false;
  }
  module_ = m;
  out32_ = out32;
  return true;
}

void InpOutLibrary::Close() {
  if (module_ != nullptr) FreeLibrary(static_cast<HMODULE>(module_));
  module_ = nullptr;
  // It points into the module just freed and must not outlive it.
  out32_ = nullptr;
}

void InpOutLibrary::Write(uint16_t address, uint8_t value) const {
  // The library takes both as 16-bit signed values; the bits are what reach the port.
  if (out32_ != nullptr) out32_(static_cast<short>(address), static_cast<short>(value));
}

}  // namespace platform::win32
