// LPTKivrel.exe under Wine: its start without a settings file, with the default file and with
// a stored position, a slider moved by window messages, and the window on the screen. The
// program always uses the fixed Setup.ini of the plug-in folder, here the Wine prefix's.
#include <windows.h>
#include <winsvc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "wine_support.h"

// GCC 12 misreads short string concatenations as overlapping copies (its bug 105329).
#pragma GCC diagnostic ignored "-Wrestrict"

namespace {

using namespace wine_support;

const std::string Build = KIVREL_BINARY_DIR;
const char* const kPluginsParent = "C:\\Program Files\\Winamp";
const char* const kPlugins = "C:\\Program Files\\Winamp\\Plugins";
const char* const kIni = "C:\\Program Files\\Winamp\\Plugins\\Setup.ini";

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The source tree, as the build tree's cache names it.
std::string SourceDir() {
  std::istringstream cache(ReadBytes(Build + "/CMakeCache.txt"));
  std::string line;
  const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
  while (std::getline(cache, line)) {
    if (line.rfind(key, 0) == 0) return line.substr(key.size());
  }
  return "";
}

std::string IniValue(const char* section, const char* key) {
  char buf[256] = {};
  GetPrivateProfileStringA(section, key, "<missing>", buf, sizeof buf, kIni);
  return buf;
}

// "U1" ... "U12", "F9" ... "F12".
std::vector<std::string> LevelKeys() {
  std::vector<std::string> keys;
  for (int k = 1; k <= 12; ++k) keys.push_back("U" + std::to_string(k));
  for (int j = 9; j <= 12; ++j) keys.push_back("F" + std::to_string(j));
  return keys;
}

// The program, started from the build tree; killed at the end if it is still there.
class Program {
 public:
  Program() {
    std::string cmd = "\"" + Build + "/companion/LPTKivrel.exe\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    started_ = CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &si, &pi_) != FALSE;
  }
  ~Program() {
    if (!started_) return;
    if (WaitForSingleObject(pi_.hProcess, 0) != WAIT_OBJECT_0) {
      TerminateProcess(pi_.hProcess, 99);
      WaitForSingleObject(pi_.hProcess, 5000);
    }
    CloseHandle(pi_.hThread);
    CloseHandle(pi_.hProcess);
  }
  bool Started() const { return started_; }
  DWORD Id() const { return pi_.dwProcessId; }
  HWND Window(DWORD timeoutMs = 20000) const {
    return WaitForWindow(nullptr, L"LPT-Kivrel", Id(), timeoutMs);
  }
  // Closes the window by the system's close command and waits for the program to end.
  bool CloseAndWait(HWND window) const {
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    return WaitForSingleObject(pi_.hProcess, 20000) == WAIT_OBJECT_0;
  }
  bool WaitForExit() const { return WaitForSingleObject(pi_.hProcess, 20000) == WAIT_OBJECT_0; }
  DWORD ExitCode() const {
    DWORD code = 0;
    GetExitCodeProcess(pi_.hProcess, &code);
    return code;
  }

 private:
  bool started_ = false;
  PROCESS_INFORMATION pi_{};
};

class LptKivrel : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateDirectoryA(kPluginsParent, nullptr);
    CreateDirectoryA(kPlugins, nullptr);
    DeleteFileA(kIni);
    // No registration left from an earlier run: each start must make its own.
    if (SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS)) {
      if (SC_HANDLE service = OpenServiceA(manager, "lptwdmio", DELETE)) {
        DeleteService(service);
        CloseServiceHandle(service);
      }
      CloseServiceHandle(manager);
    }
  }
};

BOOL CALLBACK CollectWindow(HWND hwnd, LPARAM lp) {
  reinterpret_cast<std::vector<HWND>*>(lp)->push_back(hwnd);
  return TRUE;
}

// Every window of the program below `parent`, at any depth.
std::vector<HWND> Descendants(HWND parent) {
  std::vector<HWND> out;
  EnumChildWindows(parent, CollectWindow, reinterpret_cast<LPARAM>(&out));
  return out;
}

// The windows of one size below `form`, left to right.
std::vector<HWND> WindowsOfSize(HWND form, LONG width, LONG height) {
  std::vector<HWND> out;
  for (HWND h : Descendants(form)) {
    RECT r;
    GetWindowRect(h, &r);
    if (r.right - r.left == width && r.bottom - r.top == height) out.push_back(h);
  }
  std::sort(out.begin(), out.end(), [](HWND a, HWND b) {
    RECT ra, rb;
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    return ra.left < rb.left;
  });
  return out;
}

// The twelve sliders (25 x 69) and the four check boxes (17 x 20).
std::vector<HWND> Sliders(HWND form) { return WindowsOfSize(form, 25, 69); }
std::vector<HWND> CheckBoxes(HWND form) { return WindowsOfSize(form, 17, 20); }

TEST_F(LptKivrel, FirstStartWithoutTheFileShowsTheErrorAndSavesThePosition) {
  Program program;
  ASSERT_TRUE(program.Started());
  auto box = WaitForMessageBox(program.Id(), 30000);
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(Utf8(box->Caption), "LPTKivrel");
  EXPECT_EQ(Utf8(box->Text), "'' is not a valid integer value.");
  DismissMessageBox(box->Window);

  HWND form = program.Window();
  ASSERT_NE(form, nullptr);
  RECT r;
  GetWindowRect(form, &r);
  EXPECT_EQ(r.left, 191);
  EXPECT_EQ(r.top, 113);
  RECT client;
  GetClientRect(form, &client);
  EXPECT_EQ(client.right, 275);
  EXPECT_EQ(client.bottom, 116);

  // The window's body and its labels answer as a title bar, so they drag the window; the
  // sliders and boxes answer for themselves.
  POINT origin{0, 0};
  ClientToScreen(form, &origin);
  for (POINT p : {POINT{5, 100}, POINT{100, 100}, POINT{140, 6}, POINT{60, 82}}) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
    const LPARAM at = MAKELPARAM(origin.x + p.x, origin.y + p.y);
    EXPECT_EQ(SendMessageW(form, WM_NCHITTEST, 0, at), HTCAPTION);
    HWND child = ChildWindowFromPointEx(form, p, CWP_SKIPINVISIBLE);
    if (child != nullptr && child != form) {
      EXPECT_EQ(SendMessageW(child, WM_NCHITTEST, 0, at), HTTRANSPARENT);  // a label
    }
  }
  const std::vector<HWND> sliders = Sliders(form);
  ASSERT_EQ(sliders.size(), 12u);
  RECT slider;
  GetWindowRect(sliders[3], &slider);
  EXPECT_EQ(
      SendMessageW(sliders[3], WM_NCHITTEST, 0, MAKELPARAM(slider.left + 12, slider.top + 30)),
      HTCLIENT);

  ASSERT_TRUE(program.CloseAndWait(form));
  EXPECT_EQ(IniValue("Pos", "Top"), "113");
  EXPECT_EQ(IniValue("Pos", "Left"), "191");
  EXPECT_EQ(IniValue("Uroven", "U1"), "<missing>");
  char names[256] = {};
  const DWORD n = GetPrivateProfileSectionNamesA(names, sizeof names, kIni);
  EXPECT_EQ(std::string(names, n), std::string("Pos\0", 4));

  // Without the driver's device the program registered the driver service, and as the
  // connection is never destroyed, the registration outlives the program.
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  ASSERT_NE(manager, nullptr);
  SC_HANDLE service = OpenServiceA(manager, "lptwdmio", SERVICE_QUERY_STATUS);
  EXPECT_NE(service, nullptr);
  if (service) CloseServiceHandle(service);
  CloseServiceHandle(manager);
}

// The names of the functions the program imports, as "DLL!Function".
std::vector<std::string> Imports(const std::string& exe) {
  std::vector<std::string> out;
  HMODULE image = LoadLibraryExA(exe.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  if (image == nullptr) return out;
  const auto* base = reinterpret_cast<const unsigned char*>(image);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
       dir.VirtualAddress != 0 && d->Name != 0; ++d) {
    const std::string dll = reinterpret_cast<const char*>(base + d->Name);
    const DWORD thunks = d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk;
    for (auto* t = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + thunks); t->u1.AddressOfData;
         ++t) {
      if (IMAGE_SNAP_BY_ORDINAL(t->u1.Ordinal)) continue;
      const auto* byName =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + t->u1.AddressOfData);
      out.push_back(dll + "!" + reinterpret_cast<const char*>(byName->Name));
    }
  }
  FreeLibrary(image);
  return out;
}

TEST(LptKivrelImage, ServiceFunctionsAreFetchedByNameNotImported) {
  const std::vector<std::string> imports = Imports(Build + "/companion/LPTKivrel.exe");
  ASSERT_FALSE(imports.empty());
  for (const std::string& name : imports) {
    for (const char* fn : {"OpenSCManagerA", "CloseServiceHandle", "CreateServiceA",
                           "StartServiceA", "OpenServiceA", "DeleteService"}) {
      EXPECT_EQ(name.find(std::string("!") + fn), std::string::npos) << name;
    }
  }
  // What the connection does import directly.
  for (const char* fn : {"LoadLibraryA", "GetProcAddress", "DeviceIoControl", "CreateFileA"}) {
    EXPECT_NE(std::find_if(imports.begin(), imports.end(),
                           [&](const std::string& n) {
                             return n.size() > std::strlen(fn) &&
                                    n.compare(n.size() - std::strlen(fn), std::string::npos, fn) ==
                                        0 &&
                                    n[n.size() - std::strlen(fn) - 1] == '!';
                           }),
              imports.end())
        << fn;
  }
}

TEST_F(LptKivrel, DefaultFileLoadsWithoutErrorAndIsKept) {
  const std::string source = SourceDir();
  ASSERT_FALSE(source.empty());
  const std::string defaults = ReadBytes(source + "/companion/Setup.ini");
  ASSERT_FALSE(defaults.empty());
  WriteBytes(kIni, defaults);
  std::map<std::string, std::string> before;
  for (const std::string& key : LevelKeys()) {
    before[key] = IniValue(key[0] == 'U' ? "Uroven" : "Fon", key.c_str());
    ASSERT_NE(before[key], "<missing>") << key;
  }

  Program program;
  ASSERT_TRUE(program.Started());
  HWND form = program.Window();
  ASSERT_NE(form, nullptr);
  PumpMessages(1500);
  EXPECT_FALSE(WaitForMessageBox(program.Id(), 500).has_value());
  EXPECT_EQ(ReadBytes(kIni), defaults);  // loading writes nothing
  ASSERT_TRUE(program.CloseAndWait(form));
  // The exit writes the position back; the levels and flags stay as the file gave them.
  EXPECT_EQ(IniValue("Pos", "Left"), "191");
  EXPECT_EQ(IniValue("Pos", "Top"), "113");
  for (const std::string& key : LevelKeys()) {
    EXPECT_EQ(IniValue(key[0] == 'U' ? "Uroven" : "Fon", key.c_str()), before[key]) << key;
  }
}

// The taskbar shows unowned, visible top-level windows that are no tool windows, under their
// text: the program's one such window is its application window, titled "LPTKivrel", which
// owns the form captioned "LPT-Kivrel". Closing it from the taskbar ends the program as the
// form's own close does, position saved.
TEST_F(LptKivrel, TheTaskbarNamesTheProgramByItsApplicationTitle) {
  const std::string source = SourceDir();
  WriteBytes(kIni, ReadBytes(source + "/companion/Setup.ini"));
  Program program;
  ASSERT_TRUE(program.Started());
  HWND form = program.Window();
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(GetWindowLongW(form, GWL_EXSTYLE) & WS_EX_APPWINDOW);
  HWND app = GetWindow(form, GW_OWNER);
  ASSERT_NE(app, nullptr) << "the form is owned, so it has no taskbar button of its own";
  wchar_t title[64] = {};
  GetWindowTextW(app, title, 64);
  EXPECT_EQ(Utf8(title), "LPTKivrel");
  EXPECT_TRUE(IsWindowVisible(app));
  EXPECT_EQ(GetWindow(app, GW_OWNER), nullptr);
  EXPECT_FALSE(GetWindowLongW(app, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  RECT r;
  GetWindowRect(app, &r);
  EXPECT_EQ(r.right - r.left, 0);
  EXPECT_EQ(r.bottom - r.top, 0);

  PostMessageW(app, WM_SYSCOMMAND, SC_CLOSE, 0);
  ASSERT_TRUE(program.WaitForExit());
  EXPECT_FALSE(WaitForMessageBox(program.Id(), 200).has_value());
  EXPECT_EQ(IniValue("Pos", "Left"), "191");
}

std::string StoredFile() {
  std::string s = "[Pos]\r\nTop=180\r\nLeft=240\r\n[Uroven]\r\n";
  for (int k = 1; k <= 12; ++k)
    s += "U" + std::to_string(k) + "=" + std::to_string(k * 25) + "\r\n";
  s += "[Fon]\r\nF9=0\r\nF10=1\r\nF11=0\r\nF12=1\r\n";
  return s;
}

TEST_F(LptKivrel, StoredSettingsAreRestoredAndASliderMoveRewritesTheSixteenKeys) {
  WriteBytes(kIni, StoredFile());
  Program program;
  ASSERT_TRUE(program.Started());
  HWND form = program.Window();
  ASSERT_NE(form, nullptr);
  PumpMessages(1000);
  EXPECT_FALSE(WaitForMessageBox(program.Id(), 300).has_value());
  RECT r;
  GetWindowRect(form, &r);
  EXPECT_EQ(r.left, 240);
  EXPECT_EQ(r.top, 180);
  EXPECT_EQ(ReadBytes(kIni), StoredFile());

  const std::vector<HWND> sliders = Sliders(form);
  ASSERT_EQ(sliders.size(), 12u);
  // Take the levels out of the file behind the program's back: the next change must write
  // all sixteen keys again, not only the one that changed.
  WriteBytes(kIni, "[Pos]\r\nTop=180\r\nLeft=240\r\n");
  // A press at the top of the first slider's track: its maximum.
  SendMessageW(sliders[0], WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(12, 0));
  SendMessageW(sliders[0], WM_LBUTTONUP, 0, MAKELPARAM(12, 0));
  EXPECT_EQ(IniValue("Uroven", "U1"), "300");
  for (int k = 2; k <= 12; ++k) {
    EXPECT_EQ(IniValue("Uroven", ("U" + std::to_string(k)).c_str()), std::to_string(k * 25));
  }
  EXPECT_EQ(IniValue("Fon", "F9"), "0");
  EXPECT_EQ(IniValue("Fon", "F10"), "1");
  EXPECT_EQ(IniValue("Fon", "F11"), "0");
  EXPECT_EQ(IniValue("Fon", "F12"), "1");

  // One step down by the keyboard on the twelfth: a change, saved at once.
  SendMessageW(sliders[11], WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(IniValue("Uroven", "U12"), "299");
  EXPECT_EQ(IniValue("Uroven", "U1"), "300");
  // A click on the first box checks channel 9.
  const std::vector<HWND> boxes = CheckBoxes(form);
  ASSERT_EQ(boxes.size(), 4u);
  SendMessageW(boxes[0], WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 10));
  SendMessageW(boxes[0], WM_LBUTTONUP, 0, MAKELPARAM(8, 10));
  EXPECT_EQ(IniValue("Fon", "F9"), "1");
  EXPECT_EQ(IniValue("Uroven", "U12"), "299");

  ASSERT_TRUE(program.CloseAndWait(form));
  EXPECT_EQ(IniValue("Pos", "Left"), "240");
  EXPECT_EQ(IniValue("Pos", "Top"), "180");
}

TEST_F(LptKivrel, UnwritableFileShowsTheWriteErrorAndTheProgramGoesOn) {
  WriteBytes(kIni, StoredFile());
  Program program;
  ASSERT_TRUE(program.Started());
  HWND form = program.Window();
  ASSERT_NE(form, nullptr);
  PumpMessages(500);
  const std::vector<HWND> sliders = Sliders(form);
  ASSERT_EQ(sliders.size(), 12u);
  // Held open without sharing, the file cannot be written by anyone else.
  HANDLE lock = CreateFileA(kIni, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  PostMessageW(sliders[4], WM_KEYDOWN, VK_UP, 0);
  auto box = WaitForMessageBox(program.Id(), 10000);
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(Utf8(box->Caption), "LPTKivrel");
  EXPECT_EQ(Utf8(box->Text), std::string("Unable to write to ") + kIni + ".");
  DismissMessageBox(box->Window);
  PumpMessages(300);
  EXPECT_TRUE(IsWindow(form));  // the program goes on

  // The exit's position save fails the same way; the box is shown and the program ends.
  PostMessageW(form, WM_SYSCOMMAND, SC_CLOSE, 0);
  auto exitBox = WaitForMessageBox(program.Id(), 10000);
  ASSERT_TRUE(exitBox.has_value());
  EXPECT_EQ(Utf8(exitBox->Text), std::string("Unable to write to ") + kIni + ".");
  DismissMessageBox(exitBox->Window);
  EXPECT_TRUE(program.WaitForExit());
  CloseHandle(lock);
  EXPECT_EQ(ReadBytes(kIni), StoredFile());
}

TEST_F(LptKivrel, ScreenshotShowsTheSkyBlueWindow) {
  WriteBytes(kIni, StoredFile());
  Program program;
  ASSERT_TRUE(program.Started());
  HWND form = program.Window();
  ASSERT_NE(form, nullptr);
  SetForegroundWindow(form);
  PumpMessages(1500);
  const std::string png = SaveScreenshot("lptkivrel_window");
  EXPECT_FALSE(png.empty());
  auto screen = CaptureScreen();
  ASSERT_TRUE(screen.has_value());
  POINT origin{0, 0};
  ClientToScreen(form, &origin);
  // The window's own surface, clear of the panels, labels and boxes.
  for (POINT p : {POINT{3, 80}, POINT{5, 110}, POINT{170, 5}, POINT{270, 8}}) {
    EXPECT_EQ(screen->Pixel(origin.x + p.x, origin.y + p.y), 0xF0CAA6u) << p.x << "," << p.y;
  }
  ASSERT_TRUE(program.CloseAndWait(form));
}

}  // namespace
