/*
 * Ties a timer registered with the application's timer service to its lifetime, restarting or
 * stopping it as its settings change.
 */
#include "ui/timer.h"

#include "ui/application.h"

namespace ui {

Timer::Timer(Form* owner) : Timer(owner->App()) {}

Timer::Timer(Application& app) : app_(&app) {
  id_ = app_->Timers().AddTimer([this] {
    // OnTimer is looked up at each tick, so a handler may be assigned after construction.
    if (OnTimer) app_->Dispatch([this] { OnTimer(*this); });
  });
  Update();
}

Timer::~Timer() { app_->Timers().RemoveTimer(id_); }

void Timer::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  Update();
}

void Timer::SetInterval(std::uint32_t ms) {
  if (ms == interval_) return;
  interval_ = ms;
  Update();
}

void Timer::Update() {
  if (Running()) {
    app_->Timers().StartTimer(id_, interval_);
  } else {
    app_->Timers().StopTimer(id_);
  }
}

}  // namespace ui
