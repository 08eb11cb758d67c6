// Kivrel-setup.exe run silently in a Wine prefix of its own, made anew for this test, with a
// player folder under "Program Files (x86)" as on 64-bit Windows: the files land where the
// player and the companion look for them, the installed plug-in runs in vishost.exe, the
// companion starts without error boxes, a reinstall keeps the user's Setup.ini, and the
// uninstaller leaves the folders, the Start menu and the registry as they were.
#include <windows.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "wine_support.h"

namespace {

using namespace wine_support;

const std::string Build = KIVREL_BINARY_DIR;
const std::string SetupExe = Build + "/installer/Kivrel-setup.exe";
const std::wstring PlayerFolder = L"C:\\Program Files (x86)\\Winamp";
const std::wstring InstalledDll = PlayerFolder + L"\\Plugins\\vis_Kivrel.dll";
const std::wstring CompanionFolder = L"C:\\Program Files\\Winamp\\Plugins";
const std::wstring InstalledCompanion = CompanionFolder + L"\\LPTKivrel.exe";
const std::wstring SetupIni = CompanionFolder + L"\\Setup.ini";
const std::wstring Uninstaller = CompanionFolder + L"\\Kivrel-uninstall.exe";
const wchar_t* const UninstallKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kivrel";
const wchar_t* const SettingsKey = L"KivrelByTorvan";

std::string ReadBytes(const std::wstring& path) {
  std::ifstream in(Utf8(path), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Starts the command line and waits for the process; its exit code, or -1.
int RunProgram(const std::wstring& commandLine, DWORD timeoutMs = 120000) {
  std::wstring line = commandLine;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    return -1;
  }
  return FinishProcess(pi, timeoutMs);
}

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

int Install(const std::wstring& args) { return RunProgram(Quoted(Wide(SetupExe)) + L" " + args); }

// The uninstaller copies itself to the temporary folder (as Un.exe), starts the copy and ends
// at once, so that the copy can delete the original: the uninstall is over when the copy ends.
bool UninstallerCopyRunning() {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32W e{};
  e.dwSize = sizeof e;
  bool found = false;
  for (BOOL ok = Process32FirstW(snap, &e); ok; ok = Process32NextW(snap, &e)) {
    if (_wcsicmp(e.szExeFile, L"Un.exe") == 0 || _wcsnicmp(e.szExeFile, L"Un_", 3) == 0 ||
        _wcsnicmp(e.szExeFile, L"Au_", 3) == 0)
      found = true;
  }
  CloseHandle(snap);
  return found;
}

int Uninstall(const std::wstring& args) {
  int code = RunProgram(Quoted(Uninstaller) + L" " + args);
  DWORD start = GetTickCount();
  while (!UninstallerCopyRunning() && Exists(Uninstaller) && GetTickCount() - start < 5000)
    Sleep(20);
  while (UninstallerCopyRunning() && GetTickCount() - start < 120000) Sleep(100);
  return code;
}

bool KeyExists(HKEY root, const wchar_t* path) {
  HKEY key;
  if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

std::wstring RegText(HKEY root, const wchar_t* path, const wchar_t* name) {
  wchar_t buf[1024] = {};
  DWORD size = sizeof buf - sizeof(wchar_t);
  if (RegGetValueW(root, path, name, RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS)
    return L"<missing>";
  return buf;
}

std::wstring IniValue(const wchar_t* section, const wchar_t* key) {
  wchar_t buf[256] = {};
  GetPrivateProfileStringW(section, key, L"<missing>", buf, 256, SetupIni.c_str());
  return buf;
}

std::wstring ShellFolder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
  return path;
}

void ListTree(const std::wstring& folder, std::set<std::wstring>& out) {
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring name = d.cFileName;
    if (name == L"." || name == L"..") continue;
    std::wstring path = folder + L"\\" + name;
    out.insert(path);
    if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ListTree(path, out);
  } while (FindNextFileW(h, &d));
  FindClose(h);
}

// Everything an install could touch: both Program Files folders, both Start menus, the
// uninstall entries and the driver services.
std::set<std::wstring> Snapshot() {
  std::set<std::wstring> all;
  ListTree(L"C:\\Program Files", all);
  ListTree(L"C:\\Program Files (x86)", all);
  ListTree(ShellFolder(CSIDL_COMMON_PROGRAMS), all);
  ListTree(ShellFolder(CSIDL_PROGRAMS), all);
  for (const wchar_t* path : {L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                              L"SYSTEM\\CurrentControlSet\\Services"}) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
      DWORD size = 256;
      if (RegEnumKeyExW(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        break;
      all.insert(std::wstring(L"HKLM\\") + path + L"\\" + name);
    }
    RegCloseKey(key);
  }
  return all;
}

std::wstring Difference(const std::set<std::wstring>& before, const std::set<std::wstring>& after) {
  std::wstring text;
  for (const auto& p : after)
    if (!before.count(p)) text += L"  new: " + p + L"\n";
  for (const auto& p : before)
    if (!after.count(p)) text += L"  gone: " + p + L"\n";
  return text;
}

// The installed companion starts, shows its window and no message box, and ends when closed.
void StartAndCloseCompanion() {
  std::wstring line = Quoted(InstalledCompanion);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(
      CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  HWND window = WaitForWindow(nullptr, L"LPT-Kivrel", pi.dwProcessId, 20000);
  EXPECT_NE(window, nullptr);
  auto box = WaitForMessageBox(pi.dwProcessId, 2000);
  EXPECT_FALSE(box.has_value()) << "error box: " << Utf8(box ? box->Text : L"");
  if (box) DismissMessageBox(box->Window);
  if (window != nullptr) PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  if (WaitForSingleObject(pi.hProcess, 20000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 9);
  // Closing saves the position: a second error box would come now.
  box = WaitForMessageBox(pi.dwProcessId, 200);
  EXPECT_FALSE(box.has_value());
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

bool MakeFolder(const std::wstring& path) {
  return CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// The player as 64-bit Windows has it.
void MakePlayerFolder() {
  ASSERT_TRUE(MakeFolder(L"C:\\Program Files (x86)"));
  ASSERT_TRUE(MakeFolder(PlayerFolder));
  ASSERT_TRUE(MakeFolder(PlayerFolder + L"\\Plugins"));
  std::ofstream(Utf8(PlayerFolder + L"\\winamp.exe"), std::ios::binary) << "MZ";
}

TEST(Installer, InstallsRunsKeepsTheUsersSettingsAndUninstallsCleanly) {
  ASSERT_TRUE(Exists(Wide(SetupExe))) << SetupExe;
  // A fresh prefix: nothing of ours is there yet.
  ASSERT_FALSE(Exists(CompanionFolder));
  ASSERT_FALSE(KeyExists(HKEY_CURRENT_USER, SettingsKey));

  MakePlayerFolder();
  const std::set<std::wstring> before = Snapshot();

  // 1. Silent install: it finds the player by itself.
  ASSERT_EQ(Install(L"/S"), 0);
  EXPECT_EQ(ReadBytes(InstalledDll), ReadBytes(Wide(Build + "/plugin/vis_Kivrel.dll")));
  EXPECT_EQ(ReadBytes(InstalledCompanion), ReadBytes(Wide(Build + "/companion/LPTKivrel.exe")));
  EXPECT_TRUE(Exists(Uninstaller));
  EXPECT_EQ(IniValue(L"Uroven", L"U1"), L"150");
  EXPECT_EQ(IniValue(L"Pos", L"Left"), L"191");
  EXPECT_TRUE(Exists(ShellFolder(CSIDL_COMMON_PROGRAMS) + L"\\Kivrel\\LPTKivrel.lnk"));
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, UninstallKey, L"PlayerFolder"), PlayerFolder);
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, UninstallKey, L"UninstallString"), Quoted(Uninstaller));
  EXPECT_FALSE(Exists(L"C:\\Program Files\\Winamp\\Plugins\\vis_Kivrel.dll"));

  // 2. The installed plug-in runs in the host and keeps its settings in the registry.
  EXPECT_EQ(
      RunProgram(Quoted(Wide(Build + "/host/vishost/vishost.exe")) + L" " + Quoted(InstalledDll) +
                 L" " +
                 Quoted(Wide(WriteSpectrumStream(Build + "/installer/installer_test.spec", 50)))),
      0);
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, SettingsKey));

  // 3. The companion starts with its settings file in place.
  StartAndCloseCompanion();
  EXPECT_EQ(IniValue(L"Uroven", L"U12"), L"150");

  // 4. A reinstall (player folder given) keeps what the user changed.
  ASSERT_TRUE(WritePrivateProfileStringW(L"Uroven", L"U1", L"77", SetupIni.c_str()));
  ASSERT_EQ(Install(L"/S /D=" + PlayerFolder), 0);
  EXPECT_EQ(IniValue(L"Uroven", L"U1"), L"77");
  EXPECT_EQ(ReadBytes(InstalledDll), ReadBytes(Wide(Build + "/plugin/vis_Kivrel.dll")));

  // 5. Uninstall without the settings box: everything else goes, the settings stay.
  ASSERT_EQ(Uninstall(L"/S"), 0);
  EXPECT_EQ(Difference(before, Snapshot()), L"");
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, SettingsKey));

  // 6. Install again, uninstall with the box ticked: the settings go too.
  ASSERT_EQ(Install(L"/S"), 0);
  EXPECT_TRUE(Exists(InstalledDll));
  ASSERT_EQ(Uninstall(L"/S /REMOVESETTINGS"), 0);
  EXPECT_EQ(Difference(before, Snapshot()), L"");
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, SettingsKey));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UninstallKey));
}

TEST(Installer, KeepsASetupIniThatWasThereBeforeAndLeavesItAtUninstall) {
  MakePlayerFolder();
  ASSERT_TRUE(MakeFolder(L"C:\\Program Files\\Winamp"));
  ASSERT_TRUE(MakeFolder(CompanionFolder));
  const std::string own = "[Pos]\r\nTop=5\r\nLeft=6\r\n";
  std::ofstream(Utf8(SetupIni), std::ios::binary) << own;
  const std::set<std::wstring> before = Snapshot();

  ASSERT_EQ(Install(L"/S /D=" + PlayerFolder), 0);
  EXPECT_EQ(ReadBytes(SetupIni), own);
  ASSERT_EQ(Uninstall(L"/S /REMOVESETTINGS"), 0);
  EXPECT_EQ(ReadBytes(SetupIni), own);
  EXPECT_EQ(Difference(before, Snapshot()), L"");
  DeleteFileW(SetupIni.c_str());
}

}  // namespace
