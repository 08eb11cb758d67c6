// The backend object: its shared state, and which peer each control gets.
#include "ui/win32/backend.h"

#include <commctrl.h>

#include "backend_state.h"
#include "peer_makers.h"
#include "windowless_report.h"

namespace ui::win32 {

Win32Backend::Win32Backend() {
  // The common control classes must be registered before a peer can create a window of one of
  // them.
  INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES | ICC_TAB_CLASSES |
                                                             ICC_UPDOWN_CLASS |
                                                             ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  state_ = std::make_unique<BackendState>();
}

Win32Backend::~Win32Backend() { state_.reset(); }

void Win32Backend::UseApplicationWindow() { state_->UseApplicationWindow = true; }

EventLoop& Win32Backend::Loop() { return state_->Loop; }
// Timers and posted tasks share one loop object, so both run on the same thread.
TimerService& Win32Backend::Timers() { return state_->Loop; }
DWORD Win32Backend::ThreadId() const { return state_->Thread; }

// A null result leaves the control without a window; each of the three ways to get there is
// reported with its own reason. Forms skip the parent test because they are top-level windows.
// Since that test comes first, a missing parent window is reported even for a kind that has no
// maker.
std::unique_ptr<Peer> Win32Backend::CreatePeer(Control& control) {
  if (control.Kind() != ControlKind::Form) {
    // A control needs its parent's window to live in.
    if (!control.Parent() || !WindowOf(*control.Parent())) {
      ReportWindowless(control, Windowless::NoParentWindow);
      return nullptr;
    }
  }
  PeerMaker make = PeerMakerFor(control.Kind());
  if (!make) {
    ReportWindowless(control, Windowless::NoPeerForKind);
    return nullptr;
  }
  std::unique_ptr<Peer> peer = make(*this, control);
  if (!peer) ReportWindowless(control, Windowless::WindowRefused);
  return peer;
}

Rect Win32Backend::ScreenRect() const {
  return Rect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// The primary monitor's area without the taskbar; if the system cannot tell, the whole screen
// stands in.
Rect Win32Backend::DesktopRect() const {
  RECT r;
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0)) return ScreenRect();
  return Rect{r.left, r.top, r.right, r.bottom};
}

const SystemColours& Win32Backend::Colours() const { return state_->SysColours; }

}  // namespace ui::win32
