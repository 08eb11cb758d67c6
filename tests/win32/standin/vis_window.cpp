// A visualization plug-in that shows an empty window and does nothing else: Init opens a window
// with the main window's client size and starts two window timers at the main window's periods
// (1 ms, which the system raises to its minimum, and 15 ms) whose ticks do nothing; Render
// returns at once; Quit closes the window. Beside the do-nothing plug-in without a window, the
// benchmark of the plug-in's share of a core runs the host with it too, to tell what a window and
// its timers cost there from what the plug-in's own work costs.
//
// Built with KIVREL_DRAW_EACH_TICK, the 15 ms tick also puts one pixel on the window, another
// colour each time, the way the real plug-in puts its pixels there (32-bit rows, the window's own
// DC): what any display that draws at each tick costs the host before drawing anything of its
// own.
#include <windows.h>

#include "vis_module.h"

namespace {

constexpr wchar_t ClassName[] = L"KivrelEmptyWindow";
HWND window = nullptr;

#ifdef KIVREL_DRAW_EACH_TICK
constexpr bool DrawEachTick = true;
#define KIVREL_STANDIN_NAME "Window drawing at each tick"
#else
constexpr bool DrawEachTick = false;
#define KIVREL_STANDIN_NAME "Empty window"
#endif

void DrawPixel(HWND hwnd) {
  static DWORD pixel = 0;
  pixel ^= 0x00FFFFFF;
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = 1;
  bmi.bmiHeader.biHeight = -1;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  const HDC dc = GetDC(hwnd);  // the class's own DC: no cost of its own
  SetDIBitsToDevice(dc, 10, 10, 1, 1, 0, 0, 0, 1, &pixel, &bmi, DIB_RGB_COLORS);
  ReleaseDC(hwnd, dc);
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER) {
    if (DrawEachTick && wp == 3) DrawPixel(hwnd);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

HINSTANCE InstanceOf(const VisModule* module) {
  return static_cast<HINSTANCE>(module->hDllInstance);
}

int32_t KIVREL_CDECL Init(VisModule* module) {
  WNDCLASSW wc{};
  wc.style = DrawEachTick ? CS_OWNDC : 0;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = InstanceOf(module);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = ClassName;
  RegisterClassW(&wc);
  const DWORD style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE;
  RECT r{0, 0, 599, 501};
  AdjustWindowRect(&r, style, FALSE);
  window = CreateWindowExW(0, ClassName, L"" KIVREL_STANDIN_NAME, style, 40, 40, r.right - r.left,
                           r.bottom - r.top, nullptr, nullptr, InstanceOf(module), nullptr);
  if (window == nullptr) return 1;
  SetTimer(window, 2, 1, nullptr);
  SetTimer(window, 3, 15, nullptr);
  return 0;
}

int32_t KIVREL_CDECL Render(VisModule*) { return 0; }

void KIVREL_CDECL Quit(VisModule* module) {
  if (window != nullptr) DestroyWindow(window);
  window = nullptr;
  UnregisterClassW(ClassName, InstanceOf(module));
}

void KIVREL_CDECL Config(VisModule*) {}

// clang-format off
VisModule windowModule = {KIVREL_STANDIN_NAME, nullptr, nullptr, 0, 0, 0, 0, 2, 0, {}, {},
                          Config, Init, Render, Quit, nullptr};
// clang-format on

VisModule* KIVREL_CDECL GetModule(int32_t which) { return which == 0 ? &windowModule : nullptr; }

VisHeader header = {kivrel::VisHeaderVersion, KIVREL_STANDIN_NAME, GetModule};

}  // namespace

extern "C" __declspec(dllexport) VisHeader* KIVREL_CDECL winampVisGetHeader() { return &header; }
