// The test support itself: a window painted by GDI shows up in a capture of the display.
#include <windows.h>

#include <gtest/gtest.h>

#include "wine_support.h"

namespace {

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // BeginPaint also validates the update region; without that pair of calls the system would keep
  // generating WM_PAINT.
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    HBRUSH b = CreateSolidBrush(RGB(12, 200, 34));
    // This matches the 100 by 60 client area the test creates, so the whole window gets the
    // colour.
    RECT r{0, 0, 100, 60};
    FillRect(dc, &r, b);
    DeleteObject(b);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

TEST(ScreenSupport, CapturedPixelsShowWhatAWindowPainted) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = Proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"KivrelScreenProbe";
  ASSERT_NE(RegisterClassW(&wc), 0);
  // A bare WS_POPUP has no frame, so window size equals client size, and topmost keeps ordinary
  // windows from covering it.
  HWND w = CreateWindowExW(WS_EX_TOPMOST, L"KivrelScreenProbe", L"probe", WS_POPUP | WS_VISIBLE, 50,
                           40, 100, 60, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(w, nullptr);
  UpdateWindow(w);
  wine_support::PumpMessages(300);
  auto screen = wine_support::CaptureScreen();
  ASSERT_TRUE(screen.has_value());
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  EXPECT_EQ(screen->Pixel(origin.x + 10, origin.y + 10), static_cast<uint32_t>(RGB(12, 200, 34)));
  // FillRect leaves out the right and bottom edges, so (99, 59) is the last painted pixel.
  EXPECT_EQ(screen->Pixel(origin.x + 99, origin.y + 59), static_cast<uint32_t>(RGB(12, 200, 34)));
  EXPECT_FALSE(wine_support::SaveScreenshot("screen_support").empty());
  DestroyWindow(w);
  UnregisterClassW(L"KivrelScreenProbe", wc.hInstance);
}

}  // namespace
