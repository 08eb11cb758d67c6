#pragma once
// A window timer. Enabled with Interval 1000 when made; OnTimer runs from the loop, through the
// application's dispatch. Enabling it (false -> true) or changing its Interval restarts its period
// from that moment; an Interval of 0 stops it. Setting a value it already has changes nothing.
#include "ui/control.h"
#include "ui/event_loop.h"

namespace ui {

class Timer : public Object {
 public:
  explicit Timer(Form* owner);
  explicit Timer(Application& app);
  ~Timer() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  std::uint32_t Interval() const { return interval_; }
  void SetInterval(std::uint32_t ms);
  // Enabled with a non-zero interval.
  bool Running() const { return enabled_ && interval_ != 0; }

  NotifyEvent OnTimer;

 private:
  void Update();
  Application* app_;
  TimerService::TimerId id_;
  bool enabled_ = true;
  std::uint32_t interval_ = 1000;
};

}  // namespace ui
