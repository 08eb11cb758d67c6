// The backend object, the thread's loop and timers, the module's window classes, and the
// shared window procedure of every peer.
#include <windows.h>
#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "peer_base.h"
#include "platform/win32/utf16.h"
#include "ui/form.h"

namespace ui::win32 {

namespace {

constexpr UINT kRunTask = WM_APP + 0x4B1;
// Timer ids of one-shot delayed tasks live above those of the window timers.
constexpr UINT_PTR kDelayedBase = 0x40000000;

// The address of something in this module finds the module, so a DLL registers its classes
// with its own instance rather than the host's.
HINSTANCE FindModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&FindModule), &module);
  return module ? module : GetModuleHandleW(nullptr);
}

LRESULT CALLBACK LoopProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    classes::WindowMade();
  }
  if (msg == WM_NCDESTROY) classes::WindowGone();
  auto* loop = reinterpret_cast<Win32Loop*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (loop && (msg == kRunTask || msg == WM_TIMER)) return loop->Handle(msg, wp, lp);
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

// --- Window classes of the module ---------------------------------------------------------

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
    std::swprintf(buf, 64, L"Kivrel.%p.", static_cast<void*>(FindModule()));
    return std::wstring(buf);
  }();
  return prefix;
}
const std::wstring& NameOf(Kind kind) {
  static const std::wstring names[] = {Prefix() + L"Form", Prefix() + L"Control",
                                       Prefix() + L"Loop"};
  return names[kind];
}
}  // namespace

const wchar_t* Name(Kind kind) { return NameOf(kind).c_str(); }

Use::Use() {
  std::lock_guard<std::mutex> lock(Lock());
  ++making;
  if (registered) return;
  HINSTANCE inst = FindModule();
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpfnWndProc = WindowPeer::Proc;
  wc.lpszClassName = Name(Form);
  wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  RegisterClassExW(&wc);
  wc.hIcon = nullptr;
  wc.lpszClassName = Name(Control);
  RegisterClassExW(&wc);
  wc.lpfnWndProc = LoopProc;
  wc.hCursor = nullptr;
  wc.lpszClassName = Name(Loop);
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
  HINSTANCE inst = FindModule();
  bool all = true;
  for (Kind k : {Form, Control, Loop}) all = UnregisterClassW(Name(k), inst) && all;
  registered = !all;
}

bool Registered() {
  std::lock_guard<std::mutex> lock(Lock());
  return registered;
}
}  // namespace classes

HINSTANCE ModuleInstance() { return FindModule(); }
std::wstring FormClassName() { return classes::Name(classes::Form); }
std::wstring ControlClassName() { return classes::Name(classes::Control); }
std::wstring LoopClassName() { return classes::Name(classes::Loop); }
bool WindowClassesRegistered() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  return GetClassInfoExW(FindModule(), classes::Name(classes::Form), &wc) != 0;
}

// --- Helpers ---------------------------------------------------------------------------------

std::wstring Wide(std::string_view utf8) { return platform::win32::ToUtf16(utf8); }
std::string Narrow(std::wstring_view wide) { return platform::win32::ToUtf8(wide); }

ShiftState ShiftFromKeys(WPARAM keys) {
  ShiftState s = 0;
  if (keys & MK_SHIFT) s |= ssShift;
  if (keys & MK_CONTROL) s |= ssCtrl;
  if (keys & MK_LBUTTON) s |= ssLeft;
  if (keys & MK_RBUTTON) s |= ssRight;
  if (keys & MK_MBUTTON) s |= ssMiddle;
  if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
  return s;
}

// A horizontal bar with arrows up and down: the split cursor the curve editor shows.
HCURSOR BackendState::SplitCursor() {
  if (split_) return split_;
  constexpr int n = 32;
  BYTE andMask[n * n / 8];
  BYTE xorMask[n * n / 8];
  std::fill(std::begin(andMask), std::end(andMask), BYTE(0xFF));
  std::fill(std::begin(xorMask), std::end(xorMask), BYTE(0));
  auto black = [&](int x, int y) {  // a black pixel: AND 0, XOR 0
    andMask[y * n / 8 + x / 8] &= BYTE(~(0x80 >> (x % 8)));
  };
  const int cx = 15, cy = 15;
  for (int x = cx - 10; x <= cx + 10; ++x) {
    black(x, cy - 1);
    black(x, cy + 1);
  }
  for (int y = cy - 9; y <= cy + 9; ++y)
    if (y < cy - 1 || y > cy + 1) black(cx, y);
  for (int d = 0; d < 5; ++d)
    for (int x = cx - d; x <= cx + d; ++x) {
      black(x, cy - 10 + d);
      black(x, cy + 10 - d);
    }
  split_ = CreateCursor(FindModule(), cx, cy, n, n, andMask, xorMask);
  return split_ ? split_ : LoadCursorW(nullptr, IDC_SIZENS);
}

HCURSOR BackendState::CursorFor(ui::Cursor cursor) {
  const wchar_t* id = IDC_ARROW;
  switch (cursor) {
    case crVSplit: return SplitCursor();
    case crNone: return nullptr;
    case crCross: id = IDC_CROSS; break;
    case crIBeam: id = IDC_IBEAM; break;
    case crSizeNESW: id = IDC_SIZENESW; break;
    case crSizeNS: id = IDC_SIZENS; break;
    case crSizeNWSE: id = IDC_SIZENWSE; break;
    case crSizeWE:
    case crHSplit: id = IDC_SIZEWE; break;
    case crUpArrow: id = IDC_UPARROW; break;
    case crHourGlass: id = IDC_WAIT; break;
    case crNo:
    case crNoDrop: id = IDC_NO; break;
    case crAppStart: id = IDC_APPSTARTING; break;
    case crHelp: id = IDC_HELP; break;
    case crHandPoint: id = IDC_HAND; break;
    case crSizeAll: id = IDC_SIZEALL; break;
    default: break;
  }
  return LoadCursorW(nullptr, id);
}

// --- Loop and timers -------------------------------------------------------------------------

Win32Loop::Win32Loop() {
  classes::Use use;
  lastTick_ = GetTickCount();
  wnd_ = CreateWindowExW(0, classes::Name(classes::Loop), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                         FindModule(), this);
}

Win32Loop::~Win32Loop() {
  if (wnd_) {
    SetWindowLongPtrW(wnd_, GWLP_USERDATA, 0);
    DestroyWindow(wnd_);
  }
  classes::Collect();
}

std::uint64_t Win32Loop::Now() const {
  // The 32-bit tick count wraps after 49 days; the difference does not.
  DWORD t = GetTickCount();
  elapsed_ += DWORD(t - lastTick_);
  lastTick_ = t;
  return elapsed_;
}

void Win32Loop::Post(Task task) {
  posted_.push_back(std::move(task));
  PostMessageW(wnd_, kRunTask, 0, 0);
}

void Win32Loop::PostAfter(std::uint32_t delayMs, Task task) {
  const UINT_PTR id = kDelayedBase + (nextDelayed_++ % kDelayedBase);
  delayed_[id] = std::move(task);
  SetTimer(wnd_, id, std::max<UINT>(delayMs, USER_TIMER_MINIMUM), nullptr);
}

LRESULT Win32Loop::Handle(UINT msg, WPARAM wp, LPARAM) {
  if (msg == kRunTask) {
    if (posted_.empty()) return 0;
    Task task = std::move(posted_.front());
    posted_.pop_front();
    if (task) task();
    return 0;
  }
  // WM_TIMER
  const UINT_PTR id = wp;
  if (id >= kDelayedBase) {
    KillTimer(wnd_, id);
    auto it = delayed_.find(id);
    if (it == delayed_.end()) return 0;
    Task task = std::move(it->second);
    delayed_.erase(it);
    if (task) task();
    return 0;
  }
  if (id == 0 || id > timers_.size()) return 0;
  Slot& slot = timers_[id - 1];
  if (!slot.Running) return 0;
  // A copy: the handler may stop, restart or remove this very timer.
  Task tick = slot.OnTick;
  if (tick) tick();
  return 0;
}

TimerService::TimerId Win32Loop::AddTimer(Task onTick) {
  timers_.push_back(Slot{std::move(onTick), false});
  return TimerId(timers_.size() - 1);
}

void Win32Loop::StartTimer(TimerId id, std::uint32_t intervalMs) {
  if (id >= timers_.size() || !timers_[id].OnTick) return;
  if (intervalMs == 0) {
    StopTimer(id);
    return;
  }
  // Setting an existing timer again replaces it: the period starts over from now.
  timers_[id].Running = SetTimer(wnd_, UINT_PTR(id) + 1, intervalMs, nullptr) != 0;
}

void Win32Loop::StopTimer(TimerId id) {
  if (id >= timers_.size()) return;
  if (timers_[id].Running) KillTimer(wnd_, UINT_PTR(id) + 1);
  timers_[id].Running = false;
}

void Win32Loop::RemoveTimer(TimerId id) {
  if (id >= timers_.size()) return;
  StopTimer(id);
  timers_[id].OnTick = nullptr;
}

bool Win32Loop::TimerRunning(TimerId id) const {
  return id < timers_.size() && timers_[id].Running;
}

bool Win32Loop::PumpOne(bool wait) {
  MSG m;
  if (wait) {
    if (GetMessageW(&m, nullptr, 0, 0) <= 0) {
      PostQuitMessage(int(m.wParam));
      return false;
    }
  } else if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    return true;
  } else if (m.message == WM_QUIT) {
    PostQuitMessage(int(m.wParam));
    return false;
  }
  TranslateMessage(&m);
  DispatchMessageW(&m);
  return true;
}

void Win32Loop::RunFor(std::uint32_t ms) {
  const std::uint64_t end = Now() + ms;
  for (;;) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        PostQuitMessage(int(m.wParam));
        return;
      }
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    const std::uint64_t now = Now();
    if (now >= end) return;
    MsgWaitForMultipleObjectsEx(0, nullptr, DWORD(end - now), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

bool Win32Loop::RunUntil(const std::function<bool()>& done) {
  while (!done()) {
    if (!PumpOne(true)) return done();
  }
  return true;
}

// --- Backend state ---------------------------------------------------------------------------

BackendState::BackendState() : Thread(GetCurrentThreadId()) {
  for (int i = 0; i < SystemColours::Count; ++i) SysColours.Entries[i] = Colour(GetSysColor(i));
}

BackendState::~BackendState() {
  if (split_) {
    if (GetCursor() == split_) SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    DestroyCursor(split_);
  }
  for (auto& [key, font] : Fonts) DeleteObject(font);
  for (auto& [key, brush] : Brushes) DeleteObject(brush);
}

HFONT BackendState::FontFor(const Font& font) {
  std::wstring key = Wide(font.Name) + L"|" + std::to_wstring(font.Height) +
                     (font.Bold ? L"b" : L"") + (font.Italic ? L"i" : L"") +
                     (font.Underline ? L"u" : L"");
  auto it = Fonts.find(key);
  if (it != Fonts.end()) return it->second;
  LOGFONTW lf{};
  lf.lfHeight = -std::max(font.Height, 1);
  lf.lfWeight = font.Bold ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = font.Italic;
  lf.lfUnderline = font.Underline;
  // Asking for the Cyrillic character set makes the font mapper pick a face that has the
  // Russian letters, whatever the system's code page.
  lf.lfCharSet = RUSSIAN_CHARSET;
  lf.lfQuality = DEFAULT_QUALITY;
  std::wstring name = Wide(font.Name);
  wcsncpy(lf.lfFaceName, name.c_str(), LF_FACESIZE - 1);
  HFONT f = CreateFontIndirectW(&lf);
  if (!f) f = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  Fonts.emplace(key, f);
  return f;
}

HBRUSH BackendState::BrushFor(COLORREF colour) {
  auto it = Brushes.find(colour);
  if (it != Brushes.end()) return it->second;
  HBRUSH b = CreateSolidBrush(colour);
  Brushes.emplace(colour, b);
  return b;
}

// --- Backend ---------------------------------------------------------------------------------

Win32Backend::Win32Backend() {
  INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES | ICC_TAB_CLASSES |
                                                             ICC_UPDOWN_CLASS |
                                                             ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  state_ = std::make_unique<BackendState>();
}

Win32Backend::~Win32Backend() { state_.reset(); }

EventLoop& Win32Backend::Loop() { return state_->Loop; }
TimerService& Win32Backend::Timers() { return state_->Loop; }
DWORD Win32Backend::ThreadId() const { return state_->Thread; }

std::unique_ptr<Peer> Win32Backend::CreatePeer(Control& control) {
  if (control.Kind() != ControlKind::Form) {
    // A control needs its parent's window to live in.
    if (!control.Parent() || !WindowOf(*control.Parent())) return nullptr;
  }
  switch (control.Kind()) {
    case ControlKind::Form: return MakeFormPeer(*this, control);
    case ControlKind::SkinPanel:
    case ControlKind::SkinSlider:
    case ControlKind::SkinCheckBox:
    case ControlKind::SkinLabel: return MakeSkinPeer(*this, control);
    case ControlKind::Panel:
    case ControlKind::Bevel:
    case ControlKind::TabSheet:
    case ControlKind::StringGrid:
    case ControlKind::Label:
    case ControlKind::SpeedButton:
    case ControlKind::Image: return MakeDrawnPeer(*this, control);
    default: return MakeNativePeer(*this, control);
  }
}

Rect Win32Backend::ScreenRect() const {
  return Rect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

Rect Win32Backend::DesktopRect() const {
  RECT r;
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0)) return ScreenRect();
  return Rect{r.left, r.top, r.right, r.bottom};
}

const SystemColours& Win32Backend::Colours() const { return state_->SysColours; }

HWND WindowOf(const Control& control) {
  auto* p = dynamic_cast<WindowPeer*>(control.Peer());
  return p ? p->Handle() : nullptr;
}

// --- WindowPeer ------------------------------------------------------------------------------

namespace {
const wchar_t* PeerProp() {
  static const std::wstring name = classes::Name(classes::Control) + std::wstring(L".Peer");
  return name.c_str();
}
const wchar_t* BaseProcProp() {
  static const std::wstring name = classes::Name(classes::Control) + std::wstring(L".Base");
  return name.c_str();
}
}  // namespace

WindowPeer::WindowPeer(Win32Backend& backend, Control& control)
    : backend_(&backend), control_(&control) {}

WindowPeer::~WindowPeer() { DestroyHandle(); }

void WindowPeer::DestroyHandle() {
  if (!hwnd_) return;
  HWND h = hwnd_;
  hwnd_ = nullptr;
  // From here on the window's messages reach only the class's own procedure.
  RemovePropW(h, PeerProp());
  if (!ourClass_ && baseProc_) {
    SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(baseProc_));
    RemovePropW(h, BaseProcProp());
  }
  if (GetCapture() == h) ReleaseCapture();
  DestroyWindow(h);
  classes::Collect();
}

WindowPeer* WindowPeer::FromWindow(HWND hwnd) {
  return hwnd ? static_cast<WindowPeer*>(GetPropW(hwnd, PeerProp())) : nullptr;
}

HWND WindowPeer::ParentWindow() const {
  Control* parent = Model().Parent();
  return parent ? WindowOf(*parent) : nullptr;
}

void WindowPeer::Create(const wchar_t* systemClass, DWORD style, DWORD exStyle) {
  classes::Use use;
  ourClass_ = systemClass == nullptr;
  Rect b = WindowBounds();
  style |= WS_CHILD | WS_CLIPSIBLINGS;
  if (WindowVisible()) style |= WS_VISIBLE;
  if (!Model().Enabled()) style |= WS_DISABLED;
  hwnd_ = CreateWindowExW(exStyle, ourClass_ ? classes::Name(classes::Control) : systemClass,
                          CaptionText().c_str(), style, b.Left, b.Top, b.Width(), b.Height(),
                          ParentWindow(), nullptr, ModuleInstance(), this);
  if (!hwnd_) return;
  SetPropW(hwnd_, PeerProp(), this);
  if (!ourClass_) {
    baseProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowPeer::Proc)));
    SetPropW(hwnd_, BaseProcProp(), reinterpret_cast<HANDLE>(baseProc_));
  } else {
    baseProc_ = DefWindowProcW;
  }
  ApplyFont();
}

LRESULT CALLBACK WindowPeer::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  WindowPeer* self = FromWindow(hwnd);
  if (msg == WM_NCCREATE) {
    // Our own classes only: system classes are subclassed after they exist.
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    auto* p = static_cast<WindowPeer*>(cs->lpCreateParams);
    if (!self && p) {
      p->hwnd_ = hwnd;
      SetPropW(hwnd, PeerProp(), p);
      self = p;
      self->baseProc_ = DefWindowProcW;
    }
    classes::WindowMade();
  }
  WNDPROC base = self ? self->baseProc_ : reinterpret_cast<WNDPROC>(GetPropW(hwnd, BaseProcProp()));
  if (!base) base = DefWindowProcW;
  if (msg == WM_NCDESTROY) {
    RemovePropW(hwnd, PeerProp());
    RemovePropW(hwnd, BaseProcProp());
    if (base == DefWindowProcW) classes::WindowGone();
    if (self) self->hwnd_ = nullptr;
    return CallWindowProcW(base, hwnd, msg, wp, lp);
  }
  if (self) {
    // Notifications that controls send their parent go back to the control's own peer.
    switch (msg) {
      case WM_COMMAND:
        if (lp) {
          HWND child = reinterpret_cast<HWND>(lp);
          if (WindowPeer* c = FromWindow(child)) {
            if (c->OnCommand(HIWORD(wp))) return 0;
          } else if (self->OnChildCommand(child, LOWORD(wp), HIWORD(wp))) {
            return 0;
          }
        }
        break;
      case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(lp);
        if (WindowPeer* c = hdr ? FromWindow(hdr->hwndFrom) : nullptr) {
          LRESULT r = 0;
          if (c->OnNotify(hdr, r)) return r;
        }
        break;
      }
      case WM_HSCROLL:
      case WM_VSCROLL:
        if (lp) {
          if (WindowPeer* c = FromWindow(reinterpret_cast<HWND>(lp)))
            if (c->OnScroll(msg, wp)) return 0;
        }
        break;
      case WM_DRAWITEM: {
        auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
        if (WindowPeer* c = di ? FromWindow(di->hwndItem) : nullptr)
          if (c->OnDrawItem(di)) return TRUE;
        break;
      }
      case WM_CTLCOLORSTATIC:
      case WM_CTLCOLORBTN:
      case WM_CTLCOLOREDIT:
      case WM_CTLCOLORLISTBOX: {
        HWND child = reinterpret_cast<HWND>(lp);
        WindowPeer* c = FromWindow(child);
        // A radio group's own buttons take the group's colours.
        if (!c && GetParent(child) == hwnd) c = self;
        if (c) {
          if (HBRUSH b = c->OnCtlColor(reinterpret_cast<HDC>(wp)))
            return reinterpret_cast<LRESULT>(b);
        }
        break;
      }
      default: break;
    }
    LRESULT result = 0;
    if (self->OnMessage(msg, wp, lp, result)) return result;
  }
  return CallWindowProcW(base, hwnd, msg, wp, lp);
}

bool WindowPeer::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  switch (msg) {
    case WM_SETCURSOR:
      if (reinterpret_cast<HWND>(wp) == hwnd_ && LOWORD(lp) == HTCLIENT &&
          Model().Cursor() != crDefault) {
        SetCursor(State().CursorFor(Model().Cursor()));
        result = TRUE;
        return true;
      }
      return false;
    case WM_KEYDOWN:
      if (HandleDialogKey(wp)) {
        result = 0;
        return true;
      }
      return false;
    case WM_CHAR:
      // The Enter and Esc that a button answered make no beep afterwards.
      if (wp == VK_RETURN || wp == VK_ESCAPE || wp == VK_TAB) {
        result = 0;
        return true;
      }
      return false;
    case WM_GETDLGCODE:
      result = CallWindowProcW(baseProc_, hwnd_, msg, wp, lp) | DLGC_WANTALLKEYS;
      return true;
    case WM_GETFONT:
      if (!ourClass_) return false;
      result = reinterpret_cast<LRESULT>(CurrentFont());
      return true;
    default: return false;
  }
}

bool WindowPeer::HandleDialogKey(WPARAM key) {
  Form* form = Model().OwnerForm();
  if (!form) return false;
  if (key == VK_RETURN) return form->UserPressEnter(&Model());
  if (key == VK_ESCAPE) return form->UserPressEscape();
  if (key == VK_TAB) {
    HWND top = WindowOf(*form);
    if (!top) return false;
    HWND next = GetNextDlgTabItem(top, hwnd_, GetKeyState(VK_SHIFT) < 0);
    if (next && next != hwnd_) SetFocus(next);
    return next != nullptr;
  }
  return false;
}

void WindowPeer::Sync(Property what) {
  if (!hwnd_) return;
  switch (what) {
    case Property::Bounds: ApplyBounds(); break;
    case Property::Visible: ShowWindow(hwnd_, WindowVisible() ? SW_SHOWNA : SW_HIDE); break;
    case Property::Enabled: EnableWindow(hwnd_, Model().Enabled()); break;
    case Property::Caption:
      SetWindowTextW(hwnd_, CaptionText().c_str());
      if (ourClass_) InvalidateRect(hwnd_, nullptr, TRUE);
      break;
    case Property::Font: ApplyFont(); break;
    case Property::Colour: InvalidateRect(hwnd_, nullptr, TRUE); break;
    case Property::Cursor: {
      POINT pt;
      GetCursorPos(&pt);
      if (WindowFromPoint(pt) == hwnd_ && Model().Cursor() != crDefault)
        SetCursor(State().CursorFor(Model().Cursor()));
      break;
    }
    default: break;
  }
  SyncMore(what);
}

void WindowPeer::Invalidate(const Rect& area) {
  if (!hwnd_) return;
  RECT r{area.Left, area.Top, area.Right, area.Bottom};
  InvalidateRect(hwnd_, &r, FALSE);
}

void WindowPeer::ApplyBounds() {
  Rect b = WindowBounds();
  SetWindowPos(hwnd_, nullptr, b.Left, b.Top, b.Width(), b.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

HFONT WindowPeer::CurrentFont() const { return State().FontFor(Model().Font()); }

void WindowPeer::ApplyFont() {
  if (!hwnd_) return;
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(CurrentFont()), TRUE);
  if (ourClass_) InvalidateRect(hwnd_, nullptr, TRUE);
}

HBRUSH WindowPeer::OnCtlColor(HDC dc) {
  COLORREF back = ColourOf(Model().Colour());
  SetTextColor(dc, ColourOf(Model().Font().Colour));
  SetBkColor(dc, back);
  return State().BrushFor(back);
}

COLORREF WindowPeer::ParentColour() const {
  Control* p = Model().Parent();
  return ColourOf(p ? p->Colour() : Model().Colour());
}

void WindowPeer::PaintParentBackground(HDC dc, const RECT& r) const {
  Control* p = Model().Parent();
  if (p && p->Kind() == ControlKind::Form) {
    // Over the form, its own pixels show through.
    const Bitmap& pixels = static_cast<Form*>(p)->ClientBitmap();
    FillRect(dc, &r, State().BrushFor(ParentColour()));
    Point o{Model().Left(), Model().Top()};
    Rect area{o.X + r.left, o.Y + r.top, o.X + r.right, o.Y + r.bottom};
    BlitBitmap(dc, r.left, r.top, pixels, area);
    return;
  }
  FillRect(dc, &r, State().BrushFor(ParentColour()));
}

void BlitBitmap(HDC dc, int x, int y, const ui::Bitmap& bitmap, const Rect& want) {
  Rect area = Intersect(want, bitmap.Bounds());
  if (area.IsEmpty()) return;
  x += area.Left - want.Left;
  y += area.Top - want.Top;
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = bitmap.Width();
  // The rows of the area only, top-down, starting at its first row.
  bmi.bmiHeader.biHeight = -area.Height();
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 24;
  bmi.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(dc, x, y, DWORD(area.Width()), DWORD(area.Height()), area.Left, 0, 0,
                    UINT(area.Height()), bitmap.Row(area.Top), &bmi, DIB_RGB_COLORS);
}

BufferedPaint::BufferedPaint(HWND hwnd) : hwnd_(hwnd) {
  dc_ = BeginPaint(hwnd, &ps_);
  GetClientRect(hwnd, &client_);
  mem_ = CreateCompatibleDC(dc_);
  bmp_ = CreateCompatibleBitmap(dc_, std::max<LONG>(client_.right, 1),
                                std::max<LONG>(client_.bottom, 1));
  old_ = SelectObject(mem_, bmp_);
}

BufferedPaint::~BufferedPaint() {
  BitBlt(dc_, 0, 0, client_.right, client_.bottom, mem_, 0, 0, SRCCOPY);
  SelectObject(mem_, old_);
  DeleteObject(bmp_);
  DeleteDC(mem_);
  EndPaint(hwnd_, &ps_);
}

void DrawTextIn(HDC dc, HFONT font, COLORREF colour, const std::wstring& text, RECT r,
                UINT format) {
  HGDIOBJ old = SelectObject(dc, font);
  SetTextColor(dc, colour);
  SetBkMode(dc, TRANSPARENT);
  DrawTextW(dc, text.c_str(), int(text.size()), &r, format | DT_NOPREFIX);
  SelectObject(dc, old);
}

}  // namespace ui::win32
