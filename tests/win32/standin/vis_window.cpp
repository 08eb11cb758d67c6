// A visualization plug-in that shows an empty window and does nothing else: Init opens a window
// with the main window's client size and starts two window timers at the main window's periods
// (1 ms, which the system raises to its minimum, and 15 ms) whose ticks do nothing; Render
// returns at once; Quit closes the window. Beside the do-nothing plug-in without a window, the
// benchmark of the plug-in's share of a core runs the host with it too, to tell what a window and
// its timers cost there from what the plug-in's own work costs.
#include <windows.h>

#include "vis_module.h"

namespace {

constexpr wchar_t ClassName[] = L"KivrelEmptyWindow";
HWND window = nullptr;

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER) return 0;
  return DefWindowProcW(hwnd, msg, wp, lp);
}

HINSTANCE InstanceOf(const VisModule* module) {
  return static_cast<HINSTANCE>(module->hDllInstance);
}

int32_t KIVREL_CDECL Init(VisModule* module) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = InstanceOf(module);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = ClassName;
  RegisterClassW(&wc);
  const DWORD style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE;
  RECT r{0, 0, 599, 501};
  AdjustWindowRect(&r, style, FALSE);
  window = CreateWindowExW(0, ClassName, L"Empty window", style, 40, 40, r.right - r.left,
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

VisModule windowModule = {"Empty window", nullptr, nullptr, 0,    0,      0, 0, 2, 0, {}, {},
                          Config,         Init,    Render,  Quit, nullptr};

VisModule* KIVREL_CDECL GetModule(int32_t which) { return which == 0 ? &windowModule : nullptr; }

VisHeader header = {kivrel::VisHeaderVersion, "Empty window", GetModule};

}  // namespace

extern "C" __declspec(dllexport) VisHeader* KIVREL_CDECL winampVisGetHeader() { return &header; }
