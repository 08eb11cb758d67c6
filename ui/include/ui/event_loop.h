#pragma once
// The event loop and timer service the window layer runs on. The headless implementation keeps
// a virtual millisecond clock so tests and the Linux runner are deterministic; a native backend
// replaces both with the platform's message loop and window timers, and the forms do not change.
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <vector>

namespace ui {

using Task = std::function<void()>;

// Window timers. Ids are handed out in creation order; timers due at the same moment fire in
// that order.
class TimerService {
 public:
  using TimerId = std::uint32_t;
  virtual ~TimerService() = default;
  virtual TimerId AddTimer(Task onTick) = 0;
  // (Re)starts the period from now; a period of 0 stops the timer.
  virtual void StartTimer(TimerId id, std::uint32_t intervalMs) = 0;
  virtual void StopTimer(TimerId id) = 0;
  // Stops the timer for good; its id is not reused.
  virtual void RemoveTimer(TimerId id) = 0;
};

class EventLoop {
 public:
  virtual ~EventLoop() = default;
  // Milliseconds since the loop began.
  virtual std::uint64_t Now() const = 0;
  // Runs the task from the loop, after everything posted before it.
  virtual void Post(Task task) = 0;
  // Runs the task from the loop once delayMs have passed.
  virtual void PostAfter(std::uint32_t delayMs, Task task) = 0;
  // Runs the loop for the given time.
  virtual void RunFor(std::uint32_t ms) = 0;
  // Runs the loop until done() holds (checked after every event); false when the loop gave up
  // first (headless: nothing left that could ever happen, or the run limit passed).
  virtual bool RunUntil(const std::function<bool()>& done) = 0;
};

// The headless loop: nothing happens between calls; RunFor(ms) advances the virtual clock and runs,
// in time order, every posted task and timer tick that falls due. At one moment, tasks run first in
// the order they were posted, then timers in the order they were created. A timer with period P
// started at t fires at t+P, t+2P, ...
class VirtualEventLoop final : public EventLoop, public TimerService {
 public:
  VirtualEventLoop();
  ~VirtualEventLoop() override;

  std::uint64_t Now() const override { return now_; }
  void Post(Task task) override;
  void PostAfter(std::uint32_t delayMs, Task task) override;
  void RunFor(std::uint32_t ms) override;
  // Gives up when nothing is scheduled any more, or after RunLimit() milliseconds of virtual time.
  bool RunUntil(const std::function<bool()>& done) override;
  // Runs whatever is due now without advancing the clock.
  void RunPending();

  TimerId AddTimer(Task onTick) override;
  void StartTimer(TimerId id, std::uint32_t intervalMs) override;
  void StopTimer(TimerId id) override;
  void RemoveTimer(TimerId id) override;

  bool TimerRunning(TimerId id) const;
  std::uint32_t RunLimit() const { return runLimit_; }
  void SetRunLimit(std::uint32_t ms) { runLimit_ = ms; }

 private:
  struct TimerSlot {
    Task OnTick;
    std::uint64_t Due = 0;
    std::uint32_t Interval = 0;
    bool Running = false;
    bool Removed = false;
  };
  struct Key {
    std::uint64_t Due;
    std::uint64_t Seq;
    bool operator<(const Key& o) const { return Due != o.Due ? Due < o.Due : Seq < o.Seq; }
  };
  // Runs the earliest event due at or before `limit`; false when there is none.
  bool RunNext(std::uint64_t limit);

  std::uint64_t now_ = 0;
  std::uint64_t seq_ = 0;
  std::uint32_t runLimit_ = 60000;
  std::map<Key, Task> tasks_;
  std::vector<TimerSlot> timers_;
};

}  // namespace ui
