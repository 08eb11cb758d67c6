/*
 * Registers the four window classes under names that carry the module's address, and unregisters
 * them once nothing needs them. Two counts decide that: windows that exist, and Use guards alive
 * around a creation in progress. Both counts and the registered flag are touched only under one
 * mutex. A creator holds a Use across CreateWindowExW, the window procedure reports the window
 * made and later gone, and Collect is called after the window is destroyed.
 */
#include "window_classes.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "application_window.h"
#include "message_loop.h"
#include "ui/win32/backend.h"
#include "window_peer.h"

namespace ui::win32 {

// The address of something in this module finds the module, so a DLL registers its classes
// with its own instance rather than the host's.
HINSTANCE ModuleInstance() {
  HMODULE module = nullptr;
  // The unchanged-refcount flag takes no reference on the module, so there is nothing to free
  // afterwards.
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&ModuleInstance), &module);
  return module ? module : GetModuleHandleW(nullptr);
}

namespace classes {
namespace {
std::mutex& Lock() {
  static std::mutex m;
  return m;
}
int windows = 0;
int making = 0;
bool registered = false;

const std::wstring& Prefix() {
  static const std::wstring prefix = [] {
    wchar_t buf[64];
    std::swprintf(buf, 64, L"Kivrel.%p.", static_cast<void*>(ModuleInstance()));
    return std::wstring(buf);
  }();
  return prefix;
}
const std::wstring& NameOf(Kind kind) {
  // Indexed by Kind, so the order must match the enum. The strings are static because Name hands
  // out pointers into them.
  static const std::wstring names[] = {Prefix() + L"Form", Prefix() + L"Control",
                                       Prefix() + L"Loop", Prefix() + L"App"};
  return names[kind];
}
}  // namespace

const wchar_t* Name(Kind kind) { return NameOf(kind).c_str(); }

Use::Use() {
  std::lock_guard<std::mutex> lock(Lock());
  // Counted before the early return, since the destructor lowers it either way. The lock ends with
  // the constructor: WM_NCCREATE calls WindowMade inside CreateWindowExW, and a non-recursive
  // mutex still held then would deadlock.
  ++making;
  if (registered) return;
  HINSTANCE inst = ModuleInstance();
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpfnWndProc = WindowPeer::Proc;
  wc.lpszClassName = Name(Form);
  wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  // A DC of its own: the form's peer blits straight onto the window whenever a handler draws,
  // and a kept DC costs nothing to get again.
  wc.style = CS_OWNDC;
  RegisterClassExW(&wc);
  wc.style = 0;
  wc.hIcon = nullptr;
  wc.lpszClassName = Name(Control);
  RegisterClassExW(&wc);
  wc.lpfnWndProc = Win32Loop::Proc;
  wc.hCursor = nullptr;
  wc.lpszClassName = Name(Loop);
  RegisterClassExW(&wc);
  wc.lpfnWndProc = ApplicationWindow::Proc;
  wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = Name(App);
  RegisterClassExW(&wc);
  registered = true;
}

Use::~Use() {
  std::lock_guard<std::mutex> lock(Lock());
  --making;
}

void WindowMade() {
  std::lock_guard<std::mutex> lock(Lock());
  ++windows;
}

void WindowGone() {
  std::lock_guard<std::mutex> lock(Lock());
  if (windows > 0) --windows;
}

void Collect() {
  std::lock_guard<std::mutex> lock(Lock());
  if (!registered || windows > 0 || making > 0) return;
  HINSTANCE inst = ModuleInstance();
  bool all = true;
  // The call stands before && so that one refusal does not skip the remaining classes.
  for (Kind k : {Form, Control, Loop, App}) all = UnregisterClassW(Name(k), inst) && all;
  registered = !all;
}
}  // namespace classes

std::wstring FormClassName() { return classes::Name(classes::Form); }
std::wstring ControlClassName() { return classes::Name(classes::Control); }
std::wstring LoopClassName() { return classes::Name(classes::Loop); }
bool WindowClassesRegistered() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  return GetClassInfoExW(ModuleInstance(), classes::Name(classes::Form), &wc) != 0;
}

}  // namespace ui::win32
