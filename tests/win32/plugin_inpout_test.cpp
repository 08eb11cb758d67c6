// The real vis_Kivrel.dll on a system where giveio cannot be opened (as on 64-bit Windows, and
// under Wine) with a port I/O library beside it or on PATH: a stand-in inpout32.dll of our own
// that records each call. The plug-in and the stand-in are copied into folders of their own, so
// that no other test's plug-in finds the stand-in.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "vis_module.h"
#include "wine_support.h"

namespace {

const std::string Build = KIVREL_BINARY_DIR;
const std::wstring BuiltDll = wine_support::Wide(Build + "/plugin/vis_Kivrel.dll");
const std::wstring StandIn = wine_support::Wide(KIVREL_STANDIN_DLL);
const std::wstring Root = wine_support::Wide(Build + "/inpout_test");
const wchar_t* const KeyPath = L"KivrelByTorvan";
const wchar_t* const NormalCaption = L"vis_Kivrel v1.2 by TORVAN-DQS";
const wchar_t* const FailureCaption =
    L"vis_Kivrel v1.2 by TORVAN-DQS - [Не удалось подключиться к LPT-порту]";

struct Call {
  int Kind;  // 0 IsInpOutDriverOpen, 1 Out32, 2 Inp32
  int Address;
  int Value;
};

// The stand-in as this test holds it: loaded first, so the plug-in's load shares it.
class StandInLibrary {
 public:
  explicit StandInLibrary(const std::wstring& path) {
    lib_ = LoadLibraryW(path.c_str());
    if (lib_ == nullptr) return;
    reset_ =
        reinterpret_cast<ResetProc>(reinterpret_cast<void*>(GetProcAddress(lib_, "StandInReset")));
    calls_ =
        reinterpret_cast<CallsProc>(reinterpret_cast<void*>(GetProcAddress(lib_, "StandInCalls")));
  }
  ~StandInLibrary() {
    if (lib_ != nullptr) FreeLibrary(lib_);
  }
  bool Loaded() const { return reset_ != nullptr && calls_ != nullptr; }
  void Reset(bool driverOpen) { reset_(driverOpen ? TRUE : FALSE); }
  std::vector<Call> Calls() {
    int n = calls_(nullptr, 0);
    std::vector<int> raw(3 * static_cast<size_t>(n));
    n = calls_(raw.data(), n);
    std::vector<Call> calls;
    for (int i = 0; i < n; ++i) calls.push_back({raw[3 * i], raw[3 * i + 1], raw[3 * i + 2]});
    return calls;
  }

 private:
  using ResetProc = void(__stdcall*)(BOOL);
  using CallsProc = int(__stdcall*)(int*, int);
  HMODULE lib_ = nullptr;
  ResetProc reset_ = nullptr;
  CallsProc calls_ = nullptr;
};

BOOL CALLBACK CaptionProc(HWND hwnd, LPARAM lp) {
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != GetCurrentProcessId()) return TRUE;
  wchar_t text[256] = {};
  GetWindowTextW(hwnd, text, 256);
  if (std::wcsncmp(text, L"vis_Kivrel", 10) != 0) return TRUE;
  *reinterpret_cast<std::wstring*>(lp) = text;
  return FALSE;
}

// The caption of the plug-in's main window, if it is there.
std::wstring PluginCaption() {
  std::wstring caption;
  EnumWindows(CaptionProc, reinterpret_cast<LPARAM>(&caption));
  return caption;
}

// Loads the plug-in from `dll` and runs it as the player does for `ms`.
std::wstring RunPlugin(const std::wstring& dll, DWORD ms) {
  HMODULE lib = LoadLibraryW(dll.c_str());
  if (lib == nullptr) return L"<not loaded>";
  auto getHeader = reinterpret_cast<VisGetHeaderProc>(
      reinterpret_cast<void*>(GetProcAddress(lib, "winampVisGetHeader")));
  VisModule* module = getHeader()->getModule(0);
  module->hwndParent = nullptr;
  module->hDllInstance = lib;
  module->sRate = 44100;
  module->nCh = 2;
  module->Init(module);
  // Loud low bins in both channels, quiet above: the Level effect lights lamps.
  uint8_t rows[2][576] = {};
  for (int i = 0; i < 6; ++i) rows[0][i] = rows[1][i] = 250;
  std::wstring caption = L"<no window>";
  DWORD start = GetTickCount();
  while (GetTickCount() - start < ms) {
    std::memcpy(module->spectrumData, rows, sizeof rows);
    module->Render(module);
    wine_support::PumpMessages(20);
    std::wstring now = PluginCaption();
    if (!now.empty()) caption = now;
  }
  module->Quit(module);
  wine_support::PumpMessages(50);
  FreeLibrary(lib);
  return caption;
}

std::wstring Folder(const wchar_t* name, bool withStandIn) {
  std::wstring folder = Root + L"/" + name;
  CreateDirectoryW(Root.c_str(), nullptr);
  CreateDirectoryW(folder.c_str(), nullptr);
  CopyFileW(BuiltDll.c_str(), (folder + L"/vis_Kivrel.dll").c_str(), FALSE);
  if (withStandIn) CopyFileW(StandIn.c_str(), (folder + L"/inpout32.dll").c_str(), FALSE);
  return folder;
}

std::wstring DosPath(const std::wstring& path) {
  wchar_t full[MAX_PATH] = {};
  GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
  return full;
}

// The bundled demo's settings (tuned so that loud low bins light the kick lamp), imported
// into the real registry by the system's registry editor.
bool ImportDemoPreset() {
  RegDeleteTreeW(HKEY_CURRENT_USER, KeyPath);
  std::wstring line =
      L"regedit.exe /S \"" + DosPath(wine_support::Wide(KIVREL_DEMO_PRESET)) + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  WaitForSingleObject(pi.hProcess, 30000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  HKEY key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, KeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

void SetData(DWORD address) {
  RegSetKeyValueW(HKEY_CURRENT_USER, KeyPath, L"Data", REG_DWORD, &address, sizeof address);
}

std::vector<Call> Writes(const std::vector<Call>& calls) {
  std::vector<Call> writes;
  for (const Call& c : calls)
    if (c.Kind == 1) writes.push_back(c);
  return writes;
}

// Every engine tick's byte goes to the settings' port through Out32, and Quit's 0xFF last.
TEST(PortLibrary, BesideThePluginItWritesEveryByteOfTheRunToTheChosenPort) {
  const std::wstring folder = Folder(L"beside", true);
  StandInLibrary standIn(folder + L"/inpout32.dll");
  ASSERT_TRUE(standIn.Loaded());

  struct Case {
    const char* Name;
    bool StoredAddress;
    int Address;
  };
  for (const Case& c : {Case{"LPT1", false, 0x378}, Case{"LPT2 stored", true, 0x278}}) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(ImportDemoPreset());
    if (c.StoredAddress) SetData(static_cast<DWORD>(c.Address));
    standIn.Reset(true);
    EXPECT_EQ(RunPlugin(folder + L"/vis_Kivrel.dll", 1500), NormalCaption);

    const std::vector<Call> calls = standIn.Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].Kind, 0) << "the driver is asked first";
    const std::vector<Call> writes = Writes(calls);
    // At least one write per 20 ms frame: the 1 ms timer ticks at the system's timer rate.
    ASSERT_GE(writes.size(), 30u);
    int kickLit = 0;
    for (size_t i = 0; i < writes.size(); ++i) {
      EXPECT_EQ(writes[i].Address, c.Address);
      EXPECT_LE(writes[i].Value, 0xFF);
      if (i + 1 < writes.size() && (writes[i].Value & 0x80) != 0) ++kickLit;
    }
    // The preset is not inverted: lamp 1 (bit 7) lights with the kick band.
    EXPECT_GT(kickLit, 0) << "the music lit lamp 1, not only Quit's byte";
    EXPECT_EQ(calls.back().Kind, 1);
    EXPECT_EQ(calls.back().Value, 0xFF) << "Quit leaves every line high";
    for (const Call& call : calls) EXPECT_NE(call.Kind, 2) << "the port is never read";
  }
  RegDeleteTreeW(HKEY_CURRENT_USER, KeyPath);
}

TEST(PortLibrary, WhenItsDriverIsNotOpenNothingIsWrittenAndTheCaptionSaysSo) {
  const std::wstring folder = Folder(L"closed", true);
  StandInLibrary standIn(folder + L"/inpout32.dll");
  ASSERT_TRUE(standIn.Loaded());
  standIn.Reset(false);
  EXPECT_EQ(RunPlugin(folder + L"/vis_Kivrel.dll", 500), FailureCaption);
  const std::vector<Call> calls = standIn.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Kind, 0);
  RegDeleteTreeW(HKEY_CURRENT_USER, KeyPath);
}

TEST(PortLibrary, OnThePathItIsFoundToo) {
  const std::wstring plugin = Folder(L"plugin-only", false);
  const std::wstring library = Folder(L"on-path", true);
  StandInLibrary standIn(library + L"/inpout32.dll");
  ASSERT_TRUE(standIn.Loaded());
  standIn.Reset(true);

  wchar_t oldPath[32768] = {};
  GetEnvironmentVariableW(L"PATH", oldPath, 32768);
  // PATH wants a Windows path: the build tree is on drive Z:.
  wchar_t full[MAX_PATH] = {};
  GetFullPathNameW(library.c_str(), MAX_PATH, full, nullptr);
  SetEnvironmentVariableW(L"PATH", (std::wstring(oldPath) + L";" + full).c_str());
  EXPECT_EQ(RunPlugin(plugin + L"/vis_Kivrel.dll", 500), NormalCaption);
  SetEnvironmentVariableW(L"PATH", oldPath);

  const std::vector<Call> writes = Writes(standIn.Calls());
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.back().Value, 0xFF);
  RegDeleteTreeW(HKEY_CURRENT_USER, KeyPath);
}

// Without any library the run is as before: the failure caption.
TEST(PortLibrary, WithoutOneTheCaptionShowsTheFailure) {
  const std::wstring plugin = Folder(L"none", false);
  EXPECT_EQ(RunPlugin(plugin + L"/vis_Kivrel.dll", 300), FailureCaption);
  RegDeleteTreeW(HKEY_CURRENT_USER, KeyPath);
}

}  // namespace
