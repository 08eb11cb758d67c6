// The real vis_Kivrel.dll driven the way the media player drives it: header, module 0, Init,
// Render on a stream of spectra with this thread's messages dispatched in between, Config, Quit.
// The settings land in the Wine prefix's real registry; the window is a real window whose
// pixels are read back from the display.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "fakes/memory_registry.h"
#include "fakes/recording_message_box.h"
#include "fakes/recording_port_access.h"
#include "fakes/recording_port_output.h"
#include "fakes/recording_shell.h"
#include "plugin_instance.h"
#include "plugin_lifecycle.h"
#include "ui/application.h"
#include "ui/bitmap.h"
#include "vis_module.h"
#include "wine_support.h"

namespace {

const std::string DllPath = std::string(KIVREL_BINARY_DIR) + "/plugin/vis_Kivrel.dll";
const wchar_t* const KeyPath = L"KivrelByTorvan";
const wchar_t* const FailureCaption =
    L"vis_Kivrel v1.2 by TORVAN-DQS - [Не удалось подключиться к LPT-порту]";

// A fixed frame: loud low bins in both channels, a slope elsewhere.
void FixedFrame(uint8_t (&rows)[2][576]) {
  for (int i = 0; i < 576; ++i) {
    rows[0][i] = static_cast<uint8_t>(i < 6 ? 250 : (i * 3) % 200);
    rows[1][i] = static_cast<uint8_t>(i < 6 ? 240 : (i * 5) % 180);
  }
}

// The fixed frame changed in places: louder in one stretch (bars and peaks jump up), a little
// quieter in another (bars fall and peaks drop to it within a second), the same elsewhere.
void ChangedFrame(uint8_t (&rows)[2][576]) {
  FixedFrame(rows);
  for (int c = 0; c < 2; ++c) {
    for (int i = 100; i < 200; ++i) rows[c][i] = static_cast<uint8_t>(rows[c][i] + 40);
    for (int i = 300; i < 400; ++i) rows[c][i] = static_cast<uint8_t>(rows[c][i] * 7 / 8);
  }
}

class PlayerDriver {
 public:
  bool Load() {
    lib_ = LoadLibraryA(DllPath.c_str());
    if (lib_ == nullptr) return false;
    auto getHeader = reinterpret_cast<VisGetHeaderProc>(
        reinterpret_cast<void*>(GetProcAddress(lib_, "winampVisGetHeader")));
    if (getHeader == nullptr) return false;
    module_ = getHeader()->getModule(0);
    if (module_ == nullptr) return false;
    module_->hwndParent = nullptr;
    module_->hDllInstance = lib_;
    module_->sRate = 44100;
    module_->nCh = 2;
    return true;
  }
  void Unload() {
    if (lib_ != nullptr) FreeLibrary(lib_);
    lib_ = nullptr;
  }
  int Init() { return module_->Init(module_); }
  void Quit() { module_->Quit(module_); }
  void Config() { module_->Config(module_); }
  // Renders the fixed frame (or the changed one) every 20 ms for `ms`, dispatching messages in
  // between.
  void Play(DWORD ms, bool changed = false) {
    uint8_t rows[2][576];
    if (changed) {
      ChangedFrame(rows);
    } else {
      FixedFrame(rows);
    }
    DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
      std::memcpy(module_->spectrumData, rows, sizeof rows);
      EXPECT_EQ(module_->Render(module_), 0);
      wine_support::PumpMessages(20);
    }
  }

 private:
  HMODULE lib_ = nullptr;
  VisModule* module_ = nullptr;
};

HWND FindPluginWindow(const wchar_t* title) {
  return wine_support::WaitForWindow(nullptr, title, GetCurrentProcessId(), 5000);
}

struct ChildSearch {
  const wchar_t* ClassName;
  int RangeMax;       // track bars: the maximum to look for
  int Width, Height;  // other windows: the client size
  HWND Found;
};

BOOL CALLBACK FindChildProc(HWND hwnd, LPARAM lp) {
  auto* s = reinterpret_cast<ChildSearch*>(lp);
  wchar_t cls[128] = {};
  GetClassNameW(hwnd, cls, 128);
  if (s->ClassName != nullptr) {
    if (lstrcmpiW(cls, s->ClassName) != 0) return TRUE;
    if (SendMessageW(hwnd, TBM_GETRANGEMAX, 0, 0) != s->RangeMax) return TRUE;
  } else {
    RECT r;
    GetClientRect(hwnd, &r);
    if (r.right != s->Width || r.bottom != s->Height) return TRUE;
  }
  s->Found = hwnd;
  return FALSE;
}

HWND FindTrackBar(HWND form, int rangeMax) {
  ChildSearch s{TRACKBAR_CLASSW, rangeMax, 0, 0, nullptr};
  EnumChildWindows(form, FindChildProc, reinterpret_cast<LPARAM>(&s));
  return s.Found;
}

HWND FindChildOfSize(HWND form, int w, int h) {
  ChildSearch s{nullptr, 0, w, h, nullptr};
  EnumChildWindows(form, FindChildProc, reinterpret_cast<LPARAM>(&s));
  return s.Found;
}

struct TextSearch {
  const wchar_t* Text;
  bool VisibleOnly;
  HWND Found;
};

BOOL CALLBACK FindTextProc(HWND hwnd, LPARAM lp) {
  auto* s = reinterpret_cast<TextSearch*>(lp);
  wchar_t text[256] = {};
  GetWindowTextW(hwnd, text, 256);
  if (lstrcmpW(text, s->Text) != 0 || (s->VisibleOnly && !IsWindowVisible(hwnd))) return TRUE;
  s->Found = hwnd;
  return FALSE;
}

// The child window (at any depth) whose text is `text`.
HWND FindChildByText(HWND parent, const wchar_t* text) {
  TextSearch s{text, false, nullptr};
  EnumChildWindows(parent, FindTextProc, reinterpret_cast<LPARAM>(&s));
  return s.Found;
}

// The same among the windows that show (on the page shown, for example).
HWND VisibleChildByText(HWND parent, const wchar_t* text) {
  TextSearch s{text, true, nullptr};
  EnumChildWindows(parent, FindTextProc, reinterpret_cast<LPARAM>(&s));
  return s.Found;
}

// The user drags a horizontal track bar to a position.
void MoveTrackBar(HWND bar, int pos) {
  SendMessageW(bar, TBM_SETPOS, TRUE, pos);
  SendMessageW(GetParent(bar), WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, pos),
               reinterpret_cast<LPARAM>(bar));
  SendMessageW(GetParent(bar), WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0),
               reinterpret_cast<LPARAM>(bar));
}

void DeleteSettingsKey() { RegDeleteTreeW(HKEY_CURRENT_USER, KeyPath); }

struct RegValue {
  DWORD Type = 0;
  std::vector<uint8_t> Bytes;
  bool Found = false;
};

RegValue ReadValue(const wchar_t* name) {
  RegValue v;
  HKEY key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, KeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return v;
  DWORD size = 0;
  if (RegQueryValueExW(key, name, nullptr, &v.Type, nullptr, &size) == ERROR_SUCCESS) {
    v.Bytes.resize(size);
    RegQueryValueExW(key, name, nullptr, &v.Type, v.Bytes.data(), &size);
    v.Found = true;
  }
  RegCloseKey(key);
  return v;
}

DWORD ValueCount() {
  HKEY key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, KeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  DWORD count = 0;
  RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr,
                   nullptr, nullptr, nullptr);
  RegCloseKey(key);
  return count;
}

uint32_t Dword(const wchar_t* name) {
  RegValue v = ReadValue(name);
  uint32_t x = 0xDEADBEEF;
  if (v.Type == REG_DWORD && v.Bytes.size() == 4) std::memcpy(&x, v.Bytes.data(), 4);
  return x;
}

void SetDword(const wchar_t* name, DWORD value) {
  HKEY key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, KeyPath, 0, KEY_WRITE, &key), ERROR_SUCCESS);
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
  RegCloseKey(key);
}

void SetInts(const wchar_t* name, const std::vector<int32_t>& values) {
  HKEY key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, KeyPath, 0, KEY_WRITE, &key), ERROR_SUCCESS);
  RegSetValueExW(key, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(values.data()),
                 static_cast<DWORD>(values.size() * 4));
  RegCloseKey(key);
}

// Config when no run is active blocks in its message box: a second thread reads and
// dismisses it.
std::wstring ConfigMessage(PlayerDriver& player) {
  std::wstring text;
  std::atomic<bool> seen{false};
  std::thread watcher([&] {
    auto box = wine_support::WaitForMessageBox(GetCurrentProcessId(), 15000);
    if (box) {
      text = box->Text;
      seen = true;
      wine_support::DismissMessageBox(box->Window);
    }
  });
  player.Config();
  watcher.join();
  return seen ? text : L"(no message box)";
}

TEST(PluginRun, FirstRunWindowRegistryControlsAndSecondRun) {
  DeleteSettingsKey();
  PlayerDriver player;
  ASSERT_TRUE(player.Load());

  EXPECT_EQ(ConfigMessage(player), L"Перед конфигурацией плагина, его нужно запустить!");

  ASSERT_EQ(player.Init(), 0);
  player.Play(300);
  // No giveio under Wine: the caption tells so, and the window has its exact client size.
  HWND form = FindPluginWindow(FailureCaption);
  ASSERT_NE(form, nullptr);
  RECT client;
  GetClientRect(form, &client);
  EXPECT_EQ(client.right, 599);
  EXPECT_EQ(client.bottom, 501);

  // The 26 first-run values with their kinds and sizes.
  EXPECT_EQ(ValueCount(), 26u);
  struct Expected {
    const wchar_t* Name;
    DWORD Type;
    size_t Size;
  };
  const Expected kinds[] = {
      {L"Config", REG_BINARY, 2304},
      {L"Duration", REG_DWORD, 4},
      {L"Kivrel", REG_DWORD, 4},
      {L"RL", REG_DWORD, 4},
      {L"CE", REG_DWORD, 4},
      {L"Sens", REG_DWORD, 4},
      {L"DownLimit", REG_DWORD, 4},
      {L"UseAuto", REG_DWORD, 4},
      {L"Auto", REG_DWORD, 4},
      {L"Level", REG_DWORD, 4},
      {L"Save", REG_DWORD, 4},
      {L"EffectLevel", REG_DWORD, 4},
      {L"EffectCMU", REG_DWORD, 4},
      {L"EffectStreamy", REG_DWORD, 4},
      {L"EffectInversion", REG_DWORD, 4},
      {L"CMU", REG_BINARY, 64},
      {L"Freq", REG_BINARY, 32},
      {L"SensCMU", REG_BINARY, 32},
      {L"Steps", REG_BINARY, 1600},
      {L"Interval", REG_BINARY, 40},
      {L"Speed", REG_DWORD, 4},
      {L"Job1", REG_DWORD, 4},
      {L"RunningFires", REG_DWORD, 4},
      {L"Graphics", REG_DWORD, 4},
      {L"Timer", REG_DWORD, 4},
      {L"Data", REG_DWORD, 4},
  };
  for (const Expected& e : kinds) {
    RegValue v = ReadValue(e.Name);
    EXPECT_TRUE(v.Found) << wine_support::Utf8(e.Name);
    EXPECT_EQ(v.Type, e.Type) << wine_support::Utf8(e.Name);
    EXPECT_EQ(v.Bytes.size(), e.Size) << wine_support::Utf8(e.Name);
  }
  EXPECT_EQ(Dword(L"Sens"), 10u);
  EXPECT_EQ(Dword(L"Auto"), 300u);
  EXPECT_EQ(Dword(L"Level"), 14u);
  EXPECT_EQ(Dword(L"Speed"), 25u);
  EXPECT_EQ(Dword(L"Job1"), 10u);
  EXPECT_EQ(Dword(L"Timer"), 15u);
  EXPECT_EQ(Dword(L"Data"), 888u);
  EXPECT_EQ(Dword(L"EffectInversion"), 1u);

  // The user moves the hold-time slider; closing only hides the window; Config shows it again.
  HWND hold = FindTrackBar(form, 500);
  ASSERT_NE(hold, nullptr);
  MoveTrackBar(hold, 250);
  player.Play(100);
  SendMessageW(form, WM_SYSCOMMAND, SC_CLOSE, 0);
  player.Play(100);
  EXPECT_FALSE(IsWindowVisible(form));
  player.Config();
  player.Play(100);
  EXPECT_TRUE(IsWindowVisible(form));

  player.Quit();
  player.Play(100);
  EXPECT_FALSE(IsWindow(form));
  EXPECT_EQ(Dword(L"Duration"), 250u) << "Quit saves what the user set";
  EXPECT_EQ(ConfigMessage(player), L"Перед конфигурацией плагина, его нужно запустить!");

  // A second run in the same loaded library loads what the first saved.
  ASSERT_EQ(player.Init(), 0);
  player.Play(200);
  form = FindPluginWindow(FailureCaption);
  ASSERT_NE(form, nullptr);
  hold = FindTrackBar(form, 500);
  ASSERT_NE(hold, nullptr);
  EXPECT_EQ(SendMessageW(hold, TBM_GETPOS, 0, 0), 250);
  player.Quit();
  player.Play(50);
  player.Unload();
}

// The port dialog opened by its button, LPT3 picked and OK pressed, all by window messages:
// the address changes at once and Quit saves it.
TEST(PluginRun, PortDialogPicksTheAddressThatQuitSaves) {
  DeleteSettingsKey();
  PlayerDriver player;
  ASSERT_TRUE(player.Load());
  ASSERT_EQ(player.Init(), 0);
  player.Play(200);
  HWND form = FindPluginWindow(FailureCaption);
  ASSERT_NE(form, nullptr);
  HWND button = FindChildByText(form, L"Настройки");
  ASSERT_NE(button, nullptr);

  // The dialog's modal loop runs inside the dispatch of the click, so a second thread plays
  // the user in the dialog.
  std::atomic<bool> picked{false}, okFirst{false}, cancelLast{false};
  std::thread user([&] {
    HWND dialog = wine_support::WaitForWindow(nullptr, L"Настройки", GetCurrentProcessId(), 15000);
    if (dialog == nullptr) return;
    HWND lpt3 = FindChildByText(dialog, L"0x3BC (LPT3)");
    HWND ok = FindChildByText(dialog, L"OK");
    if (lpt3 == nullptr || ok == nullptr) {
      PostMessageW(dialog, WM_CLOSE, 0, 0);
      return;
    }
    // Tab order: OK first, Cancel last.
    HWND cancel = FindChildByText(dialog, L"Cancel");
    okFirst = GetNextDlgTabItem(dialog, nullptr, FALSE) == ok;
    cancelLast = cancel != nullptr && GetNextDlgTabItem(dialog, ok, TRUE) == cancel;  // wraps round
    SendMessageW(lpt3, BM_CLICK, 0, 0);
    picked = SendMessageW(lpt3, BM_GETCHECK, 0, 0) == BST_CHECKED;
    SendMessageW(ok, BM_CLICK, 0, 0);
  });
  PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  PostMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  player.Play(1000);
  user.join();
  EXPECT_TRUE(picked);
  EXPECT_TRUE(okFirst);
  EXPECT_TRUE(cancelLast);
  EXPECT_EQ(wine_support::WaitForWindow(nullptr, L"Настройки", GetCurrentProcessId(), 100), nullptr)
      << "OK closes the dialog";
  player.Quit();
  player.Play(50);
  EXPECT_EQ(Dword(L"Data"), 0x3BCu);
  player.Unload();
  DeleteSettingsKey();
}

// The columns of `text` drawn in `font` from x = 0 that hold ink, and how far the ink reaches.
std::vector<bool> InkColumns(HFONT font, const std::wstring& text) {
  const int w = 600, h = 40;
  BITMAPINFO info{};
  info.bmiHeader = {sizeof info.bmiHeader, w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HDC screen = GetDC(nullptr);
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ oldBitmap = SelectObject(mem, dib);
  HGDIOBJ oldFont = SelectObject(mem, font);
  auto* px = static_cast<uint32_t*>(bits);
  std::fill(px, px + w * h, 0x00FFFFFFu);
  SetBkMode(mem, TRANSPARENT);
  RECT r{0, 0, w, h};
  DrawTextW(mem, text.c_str(), int(text.size()), &r, DT_LEFT | DT_NOPREFIX | DT_EXPANDTABS);
  GdiFlush();
  std::vector<bool> ink;
  for (int x = 0; x < w; ++x) {
    bool any = false;
    for (int y = 0; y < h; ++y) any = any || (px[y * w + x] & 0x00FFFFFFu) != 0x00FFFFFFu;
    if (any) ink.resize(std::size_t(x) + 1, false), ink[std::size_t(x)] = true;
  }
  SelectObject(mem, oldFont);
  SelectObject(mem, oldBitmap);
  DeleteDC(mem);
  DeleteObject(dib);
  ReleaseDC(nullptr, screen);
  return ink;
}

BOOL CALLBACK TabsProc(HWND hwnd, LPARAM lp) {
  wchar_t cls[64] = {};
  GetClassNameW(hwnd, cls, 64);
  if (lstrcmpiW(cls, WC_TABCONTROLW) != 0) return TRUE;
  *reinterpret_cast<HWND*>(lp) = hwnd;
  return FALSE;
}

// Picks a page of the settings' page control as a click on its tab does.
void ShowPage(HWND form, int index) {
  HWND tabs = nullptr;
  EnumChildWindows(form, TabsProc, reinterpret_cast<LPARAM>(&tabs));
  ASSERT_NE(tabs, nullptr);
  SendMessageW(tabs, TCM_SETCURSEL, index, 0);
  NMHDR hdr{tabs, UINT_PTR(GetDlgCtrlID(tabs)), UINT(TCN_SELCHANGE)};
  SendMessageW(GetParent(tabs), WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
}

// Auto-sized labels are as wide as their drawn text: the last glyphs (the colons, the end of a
// caption) are on the screen, not cut off by the label's own window, whatever font stands in
// for the designed one.
TEST(PluginRun, LabelsShowTheEndsOfTheirCaptions) {
  DeleteSettingsKey();
  PlayerDriver player;
  ASSERT_TRUE(player.Load());
  ASSERT_EQ(player.Init(), 0);
  player.Play(200);
  HWND form = FindPluginWindow(FailureCaption);
  ASSERT_NE(form, nullptr);
  struct Case {
    int Page;
    const wchar_t* Caption;
  };
  for (const Case& c :
       {Case{0, L"Чувствительность:"}, Case{1, L"Чувствительность:"},
        Case{1, L"Выберите частоту для каждой лампы:"}, Case{2, L"Использовать интервал:"}}) {
    SCOPED_TRACE(wine_support::Utf8(c.Caption));
    ShowPage(form, c.Page);
    player.Play(150);
    const HWND elsewhere = c.Page == 0 ? VisibleChildByText(form, L"Диапозон") : nullptr;
    EXPECT_EQ(elsewhere, nullptr) << "the page was changed";
    // Two labels carry "Чувствительность:": the one on the page shown.
    HWND label = VisibleChildByText(form, c.Caption);
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(IsWindowVisible(label));
    const std::vector<bool> ink =
        InkColumns(reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)), c.Caption);
    ASSERT_GT(ink.size(), 10u);
    RECT r;
    GetWindowRect(label, &r);
    EXPECT_GE(r.right - r.left, int(ink.size())) << "the label is as wide as its ink";
    auto screen = wine_support::CaptureScreen();
    ASSERT_TRUE(screen.has_value());
    // The background beside the text, and the ink of the last glyph on the screen.
    const uint32_t background = screen->Pixel(r.left + int(ink.size()) + 2, r.top);
    int drawn = 0;
    for (int x = int(ink.size()) - 3; x < int(ink.size()); ++x) {
      if (!ink[std::size_t(x)]) continue;
      for (int y = r.top; y < r.bottom; ++y)
        if (screen->Pixel(r.left + x, y) != background) ++drawn;
    }
    EXPECT_GT(drawn, 0) << "the end of the caption is on the screen";
  }
  wine_support::SaveScreenshot("plugin_labels");
  player.Quit();
  player.Play(50);
  player.Unload();
  DeleteSettingsKey();
}

// An icon's colour and mask pixels, as 32-bit values row by row from the top.
std::vector<uint32_t> IconPixels(HICON icon) {
  std::vector<uint32_t> pixels;
  ICONINFO info{};
  if (icon == nullptr || !GetIconInfo(icon, &info)) return pixels;
  HDC screen = GetDC(nullptr);
  for (HBITMAP bitmap : {info.hbmColor, info.hbmMask}) {
    BITMAP bm{};
    if (bitmap == nullptr || GetObjectW(bitmap, sizeof bm, &bm) == 0) continue;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = bm.bmWidth;
    bi.bmiHeader.biHeight = -bm.bmHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> rows(static_cast<std::size_t>(bm.bmWidth) * bm.bmHeight);
    GetDIBits(screen, bitmap, 0, bm.bmHeight, rows.data(), &bi, DIB_RGB_COLORS);
    pixels.insert(pixels.end(), rows.begin(), rows.end());
    DeleteObject(bitmap);
  }
  ReleaseDC(nullptr, screen);
  return pixels;
}

std::vector<uint32_t> IconFilePixels(const char* name) {
  const std::string path = std::string(KIVREL_SOURCE_DIR) + "/plugin/windows/" + name;
  HICON icon = static_cast<HICON>(LoadImageW(nullptr, wine_support::Wide(path).c_str(), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXICON),
                                             GetSystemMetrics(SM_CYICON), LR_LOADFROMFILE));
  std::vector<uint32_t> pixels = IconPixels(icon);
  if (icon != nullptr) DestroyIcon(icon);
  return pixels;
}

// Each window shows the picture of its own icon file: the About window's images must not be
// lost to the main window's in the DLL's resources.
TEST(PluginRun, TheMainAndAboutWindowsShowTheirOwnIcons) {
  DeleteSettingsKey();
  PlayerDriver player;
  ASSERT_TRUE(player.Load());
  ASSERT_EQ(player.Init(), 0);
  player.Play(200);
  HWND form = FindPluginWindow(FailureCaption);
  ASSERT_NE(form, nullptr);
  HWND button = FindChildByText(form, L"О программе");
  ASSERT_NE(button, nullptr);

  std::vector<uint32_t> about;
  std::thread user([&] {
    // Top-level windows only: the button of the same text is not one.
    HWND dialog =
        wine_support::WaitForWindow(nullptr, L"О программе", GetCurrentProcessId(), 15000);
    if (dialog == nullptr) return;
    about = IconPixels(reinterpret_cast<HICON>(SendMessageW(dialog, WM_GETICON, ICON_BIG, 0)));
    HWND ok = FindChildByText(dialog, L"Ok");
    if (ok != nullptr)
      SendMessageW(ok, BM_CLICK, 0, 0);
    else
      PostMessageW(dialog, WM_CLOSE, 0, 0);
  });
  PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  PostMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  player.Play(1000);
  user.join();
  const std::vector<uint32_t> main =
      IconPixels(reinterpret_cast<HICON>(SendMessageW(form, WM_GETICON, ICON_BIG, 0)));

  const std::vector<uint32_t> mainFile = IconFilePixels("form1.ico");
  const std::vector<uint32_t> aboutFile = IconFilePixels("form2.ico");
  ASSERT_FALSE(mainFile.empty());
  ASSERT_NE(mainFile, aboutFile) << "the two icon files differ";
  ASSERT_FALSE(about.empty()) << "the About window opened with an icon";
  EXPECT_EQ(main, mainFile);
  EXPECT_EQ(about, aboutFile) << "the About window shows its own icon, not the lamp icon";
  player.Quit();
  player.Play(50);
  player.Unload();
  DeleteSettingsKey();
}

// The plug-in run headless in this process, on fakes and the given settings store.
struct HeadlessTwin {
  explicit HeadlessTwin(platform::Registry& registry) {
    Services.Messages = &Messages;
    Services.Registry = &registry;
    Services.PortAccess = &Access;
    Services.Port = &Port;
    Services.Shell = &Shell;
  }
  platform::fake::RecordingMessageBox Messages;
  platform::fake::RecordingPortAccess Access;
  platform::fake::RecordingPortOutput Port;
  platform::fake::RecordingShell Shell;
  kivrel::PluginServices Services;
  kivrel::PluginInstance Plugin;
};

// The same state composed headless and shown by the real window: the graph and the indicator
// strip on the display match the headless bitmaps pixel for pixel.
TEST(PluginRun, ScreenShowsTheGraphAndIndicatorsAsComposedHeadless) {
  DeleteSettingsKey();
  // Settings without auto-calibration, a drawn curve and band 1 sensitive, so that the picture
  // is steady under a fixed frame.
  platform::fake::MemoryRegistry memory;
  std::vector<int32_t> curve(576);
  for (int i = 0; i < 576; ++i) curve[i] = 40 + (i * 7) % 180;
  auto prepare = [&](auto setDword, auto setInts) {
    setDword("UseAuto", 0);
    setDword("Duration", 0);
    setInts("Config", curve);
    setInts("SensCMU", std::vector<int32_t>{30, 0, 0, 0, 0, 0, 0, 0});
  };

  // The headless twin; its first run writes the defaults.
  {
    HeadlessTwin first(memory);
    kivrel::PluginInit(first.Plugin, first.Services);
    kivrel::PluginQuit(first.Plugin, first.Services);
  }
  // Same values for the real registry: first the DLL's own first run, then the changes.
  PlayerDriver player;
  ASSERT_TRUE(player.Load());
  ASSERT_EQ(player.Init(), 0);
  player.Play(50);
  player.Quit();
  player.Play(50);
  prepare([](const char* n, DWORD v) { SetDword(wine_support::Wide(n).c_str(), v); },
          [](const char* n, const std::vector<int32_t>& v) {
            SetInts(wine_support::Wide(n).c_str(), v);
          });
  prepare([&](const char* n, DWORD v) { memory.SetDword("KivrelByTorvan", n, v); },
          [&](const char* n, const std::vector<int32_t>& v) {
            std::vector<uint8_t> b(v.size() * 4);
            std::memcpy(b.data(), v.data(), b.size());
            memory.SetBinary("KivrelByTorvan", n, b);
          });

  HeadlessTwin headless(memory);
  kivrel::PluginInstance& twin = headless.Plugin;
  kivrel::PluginInit(twin, headless.Services);
  VisModule frame{};
  FixedFrame(frame.spectrumData);
  kivrel::RenderFrame(twin, frame);
  twin.Run->App->RunFor(2000);  // peaks and bars settle on the fixed frame

  ASSERT_EQ(player.Init(), 0);
  player.Play(2500);
  HWND form = FindPluginWindow(FailureCaption);
  ASSERT_NE(form, nullptr);
  SetForegroundWindow(form);
  player.Play(200);
  auto screen = wine_support::CaptureScreen();
  ASSERT_TRUE(screen.has_value());
  wine_support::SaveScreenshot("plugin_main_window");

  POINT origin{0, 0};
  ClientToScreen(form, &origin);
  const ui::Bitmap& graph = *twin.State.GraphBitmap;
  auto graphMismatches = [&](const wine_support::Screen& shot) {
    int n = 0;
    for (int y = 0; y < graph.Height(); ++y)
      for (int x = 0; x < graph.Width(); ++x)
        n += shot.Pixel(origin.x + 10 + x, origin.y + 10 + y) != graph.Pixel(x, y);
    return n;
  };
  EXPECT_EQ(graphMismatches(*screen), 0);
  // A few pixels named outright: the frame, the curve's first point, band 1's marker.
  EXPECT_EQ(screen->Pixel(origin.x + 10, origin.y + 100), 0x000000u);
  EXPECT_EQ(screen->Pixel(origin.x + 11, origin.y + 10 + 251 - curve[0]), 0xFF0000u);

  HWND image = FindChildOfSize(form, 272, 26);
  ASSERT_NE(image, nullptr);
  POINT io{0, 0};
  ClientToScreen(image, &io);
  const ui::Bitmap& lamps = *twin.State.LampBitmap;
  int lampMismatches = 0;
  for (int y = 0; y < lamps.Height(); ++y)
    for (int x = 0; x < lamps.Width(); ++x)
      if (screen->Pixel(io.x + x, io.y + y) != lamps.Pixel(x, y)) ++lampMismatches;
  EXPECT_EQ(lampMismatches, 0);
  // Band 1 follows lamps 1 and 2: lit (yellow); lamp 3 follows no band: dark purple.
  EXPECT_EQ(screen->Pixel(io.x + 13, io.y + 12), 0x00FFFFu);
  EXPECT_EQ(screen->Pixel(io.x + 48, io.y + 12), 0x00FFFFu);
  EXPECT_EQ(screen->Pixel(io.x + 83, io.y + 12), 0x400040u);

  // The window system repaints the whole window in its colour: with nothing moving, the next
  // ticks put all of the graph back.
  RedrawWindow(form, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  player.Play(300);
  screen = wine_support::CaptureScreen();
  ASSERT_TRUE(screen.has_value());
  EXPECT_EQ(graphMismatches(*screen), 0) << "after the window system's repaint";

  // A changed frame: the ticks copy only what moved, and the screen ends up as the headless
  // graph of the same frame.
  VisModule changed{};
  ChangedFrame(changed.spectrumData);
  kivrel::RenderFrame(twin, changed);
  twin.Run->App->RunFor(2000);
  player.Play(2000, true);
  screen = wine_support::CaptureScreen();
  ASSERT_TRUE(screen.has_value());
  EXPECT_EQ(graphMismatches(*screen), 0) << "after a changed frame";

  kivrel::PluginQuit(twin, headless.Services);
  player.Quit();
  player.Play(50);
  player.Unload();
  DeleteSettingsKey();
}

}  // namespace
