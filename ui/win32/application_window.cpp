#include "application_window.h"

#include "ui/win32/backend.h"
#include "window_classes.h"

namespace ui::win32 {
namespace {

// Activation is handed on after the system has finished activating this window.
constexpr UINT WmPassActivation = WM_APP + 0x41;

}  // namespace

ApplicationWindow::~ApplicationWindow() {
  if (hwnd_ != nullptr) {
    DestroyWindow(hwnd_);
    classes::Collect();
  }
}

HWND ApplicationWindow::OwnerFor(const std::wstring& title) {
  if (hwnd_ == nullptr) {
    classes::Use use;
    // Centred on the screen with no size, as the form library leaves it: nothing of it shows
    // but its taskbar button.
    const int x = GetSystemMetrics(SM_CXSCREEN) / 2, y = GetSystemMetrics(SM_CYSCREEN) / 2;
    hwnd_ = CreateWindowExW(0, classes::Name(classes::App), title.c_str(),
                            WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                            x, y, 0, 0, nullptr, nullptr, ModuleInstance(), this);
    if (hwnd_ == nullptr) return nullptr;
    ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
  } else {
    SetWindowTextW(hwnd_, title.c_str());
  }
  return hwnd_;
}

void ApplicationWindow::Owned(HWND form) {
  if (main_ == nullptr) main_ = form;
}

void ApplicationWindow::Forget(HWND form) {
  if (form == main_) main_ = nullptr;
}

LRESULT CALLBACK ApplicationWindow::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<ApplicationWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_NCCREATE: {
      classes::WindowMade();
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
      break;
    }
    case WM_NCDESTROY:
      if (self != nullptr) self->hwnd_ = nullptr;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      classes::WindowGone();
      break;
    case WM_ACTIVATE:
      if (LOWORD(wp) != WA_INACTIVE && HIWORD(wp) == 0) PostMessageW(hwnd, WmPassActivation, 0, 0);
      break;
    case WmPassActivation: {
      HWND last = GetLastActivePopup(hwnd);
      if (GetActiveWindow() == hwnd && last != hwnd && IsWindowVisible(last) &&
          IsWindowEnabled(last))
        SetActiveWindow(last);
      return 0;
    }
    case WM_CLOSE:
      // Closing the program's button closes its main form, which decides what happens.
      if (self != nullptr && self->main_ != nullptr && IsWindow(self->main_))
        PostMessageW(self->main_, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace ui::win32
