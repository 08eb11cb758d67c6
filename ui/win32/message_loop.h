#pragma once
// The thread's event loop and window timers, on a message-only window of our loop class:
// posted tasks arrive as a private message, timers and one-shot delays as WM_TIMER. RunFor and
// RunUntil pump the thread's whole queue, so every window of the thread keeps working.
#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "ui/event_loop.h"

namespace ui::win32 {

class Win32Loop final : public EventLoop, public TimerService {
 public:
  Win32Loop();
  ~Win32Loop() override;
  Win32Loop(const Win32Loop&) = delete;
  Win32Loop& operator=(const Win32Loop&) = delete;

  std::uint64_t Now() const override;
  void Post(Task task) override;
  void PostAfter(std::uint32_t delayMs, Task task) override;
  void RunFor(std::uint32_t ms) override;
  bool RunUntil(const std::function<bool()>& done) override;

  TimerId AddTimer(Task onTick) override;
  void StartTimer(TimerId id, std::uint32_t intervalMs) override;
  void StopTimer(TimerId id) override;
  void RemoveTimer(TimerId id) override;

  // The loop class's window procedure.
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

 private:
  struct Slot {
    Task OnTick;
    bool Running = false;
  };
  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
  // False when WM_QUIT came (it is posted again for the outer loop).
  bool PumpOne(bool wait);

  HWND wnd_ = nullptr;
  mutable DWORD lastTick_ = 0;
  mutable std::uint64_t elapsed_ = 0;
  std::deque<Task> posted_;
  std::map<UINT_PTR, Task> delayed_;
  UINT_PTR nextDelayed_ = 0;
  std::vector<Slot> timers_;
};

}  // namespace ui::win32
