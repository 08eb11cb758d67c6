/*
 * Runs posted tasks and timers on a simulated clock that moves only when the loop is driven.
 * RunFor, RunPending and RunUntil call RunNext repeatedly; it runs the earliest due item and moves
 * now_ forward to its time. Handlers may post work or change timers while they run.
 */
#include "ui/event_loop.h"

#include <limits>

namespace ui {

VirtualEventLoop::VirtualEventLoop() = default;
VirtualEventLoop::~VirtualEventLoop() = default;

// seq_ gives tasks posted for the same moment different keys.
void VirtualEventLoop::Post(Task task) { tasks_.emplace(Key{now_, seq_++}, std::move(task)); }

void VirtualEventLoop::PostAfter(std::uint32_t delayMs, Task task) {
  tasks_.emplace(Key{now_ + delayMs, seq_++}, std::move(task));
}

TimerService::TimerId VirtualEventLoop::AddTimer(Task onTick) {
  timers_.push_back(TimerSlot{std::move(onTick)});
  // The id is the slot's index, which is why RemoveTimer only marks a slot and does not erase it.
  return TimerId(timers_.size() - 1);
}

void VirtualEventLoop::StartTimer(TimerId id, std::uint32_t intervalMs) {
  if (id >= timers_.size() || timers_[id].Removed) return;
  TimerSlot& t = timers_[id];
  if (intervalMs == 0) {
    t.Running = false;
    return;
  }
  t.Running = true;
  t.Interval = intervalMs;
  // Starting a running timer again counts the full interval from now.
  t.Due = now_ + intervalMs;
}

void VirtualEventLoop::StopTimer(TimerId id) {
  if (id < timers_.size()) timers_[id].Running = false;
}

void VirtualEventLoop::RemoveTimer(TimerId id) {
  if (id >= timers_.size()) return;
  timers_[id].Running = false;
  timers_[id].Removed = true;
  timers_[id].OnTick = nullptr;
}

bool VirtualEventLoop::TimerRunning(TimerId id) const {
  return id < timers_.size() && timers_[id].Running;
}

bool VirtualEventLoop::RunNext(std::uint64_t limit) {
  const TimerSlot* next = nullptr;
  std::size_t nextId = 0;
  for (std::size_t i = 0; i < timers_.size(); ++i) {
    const TimerSlot& t = timers_[i];
    // The strict comparison gives a tie between timers to the lower id.
    if (t.Running && t.Due <= limit && (!next || t.Due < next->Due)) {
      next = &t;
      nextId = i;
    }
  }
  auto task = tasks_.begin();
  bool taskDue = task != tasks_.end() && task->first.Due <= limit;
  // At one moment posted work goes before timer ticks, as a message queue hands out timer
  // messages only when nothing else waits.
  if (taskDue && (!next || task->first.Due <= next->Due)) {
    if (task->first.Due > now_) now_ = task->first.Due;
    // Taken out of the queue before it runs, since the task may post more or drive the loop
    // itself.
    Task run = std::move(task->second);
    tasks_.erase(task);
    if (run) run();
    return true;
  }
  if (!next) return false;
  TimerSlot& t = timers_[nextId];
  if (t.Due > now_) now_ = t.Due;
  // Counted from the old due time, before the handler runs, so a restart in the handler wins. With
  // an interval of 100 and the clock already at 350, a timer due at 100 ticks for 100, 200 and
  // 300.
  t.Due += t.Interval;
  // A copy: the handler may remove or restart this very timer.
  Task tick = t.OnTick;
  if (tick) tick();
  return true;
}

void VirtualEventLoop::RunFor(std::uint32_t ms) {
  const std::uint64_t end = now_ + ms;
  while (RunNext(end)) {
  }
  if (now_ < end) now_ = end;
}

void VirtualEventLoop::RunPending() {
  while (RunNext(now_)) {
  }
}

bool VirtualEventLoop::RunUntil(const std::function<bool()>& done) {
  if (done()) return true;
  const std::uint64_t limit = now_ + runLimit_;
  while (RunNext(limit)) {
    if (done()) return true;
  }
  // Nothing more can happen before the limit: the wait is over either way.
  bool anything = !tasks_.empty();
  for (const TimerSlot& t : timers_) anything = anything || t.Running;
  // Work left beyond the limit means the time has passed; with nothing waiting, the clock stays
  // where it is.
  if (anything && now_ < limit) now_ = limit;
  return done();
}

}  // namespace ui
