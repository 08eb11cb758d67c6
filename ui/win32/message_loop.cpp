/*
 * Runs a thread's message queue and delivers posted tasks, delayed tasks and interval timers
 * through a message-only window. Post and PostAfter store the task first and then request a
 * message or a timer; Proc finds the loop in the window's user data, and Handle looks up the
 * stored task and runs it. Timer ids share one range: slot n uses id n + 1, delayed tasks start at
 * kDelayedBase. Tasks run only while messages are pumped on the thread, by RunFor, RunUntil or
 * another loop.
 */
#include "message_loop.h"

#include <algorithm>

#include "ui/win32/backend.h"
#include "window_classes.h"

namespace ui::win32 {

namespace {
constexpr UINT kRunTask = WM_APP + 0x4B1;
// Timer ids of one-shot delayed tasks live above those of the window timers.
constexpr UINT_PTR kDelayedBase = 0x40000000;
}  // namespace

LRESULT CALLBACK Win32Loop::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Brings the `this` passed to CreateWindowExW. Messages that come before it find no loop and get
  // the default handling.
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

Win32Loop::Win32Loop() {
  classes::Use use;
  lastTick_ = GetTickCount();
  wnd_ = CreateWindowExW(0, classes::Name(classes::Loop), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                         ModuleInstance(), this);
}

Win32Loop::~Win32Loop() {
  if (wnd_) {
    // The link is cut first, so messages sent during the destruction cannot reach a loop that is
    // going away.
    SetWindowLongPtrW(wnd_, GWLP_USERDATA, 0);
    DestroyWindow(wnd_);
  }
  classes::Collect();
}

std::uint64_t Win32Loop::Now() const {
  // The 32-bit tick count wraps after 49 days; the difference does not.
  DWORD t = GetTickCount();
  // Unsigned arithmetic carries over the wrap: from 0xFFFFFFF0 to 0x10 the difference is 0x20, or
  // 32 ms. It holds while calls are less than one full wrap apart.
  elapsed_ += DWORD(t - lastTick_);
  lastTick_ = t;
  return elapsed_;
}

void Win32Loop::Post(Task task) {
  posted_.push_back(std::move(task));
  // One message stands for one task, so other messages get their turn between tasks.
  PostMessageW(wnd_, kRunTask, 0, 0);
}

void Win32Loop::PostAfter(std::uint32_t delayMs, Task task) {
  // Ids run from 0x40000000 to 0x7FFFFFFF and then start over.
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
    // SetTimer repeats until killed, so a one-shot ends here before its task runs.
    KillTimer(wnd_, id);
    auto it = delayed_.find(id);
    if (it == delayed_.end()) return 0;
    // Taken out of the map before the call, as the task may itself add delayed tasks or pump
    // messages.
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
  // The id is the slot's index, so slots are never erased: RemoveTimer only empties one, and the
  // other ids stay valid.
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
    // Sleeps at most the time left. MWMO_INPUTAVAILABLE also wakes it for messages that are
    // already in the queue, which would otherwise wait for the next new one.
    MsgWaitForMultipleObjectsEx(0, nullptr, DWORD(end - now), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

bool Win32Loop::RunUntil(const std::function<bool()>& done) {
  // The condition is tested between messages, so whatever makes it true has to come with a
  // message, or the loop sleeps on.
  while (!done()) {
    // Messages sent from elsewhere can be handled while GetMessageW waits, so the condition is
    // asked once more after WM_QUIT.
    if (!PumpOne(true)) return done();
  }
  return true;
}

}  // namespace ui::win32
