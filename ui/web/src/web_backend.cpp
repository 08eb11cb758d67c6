#include "ui/web/web_backend.h"

#include <chrono>
#include <thread>

namespace ui::web {

bool Inbox::Post(Task task) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  tasks_.push_back(std::move(task));
  return true;
}

std::deque<Task> Inbox::TakeAll() {
  std::lock_guard lock(mutex_);
  std::deque<Task> taken;
  taken.swap(tasks_);
  return taken;
}

void Inbox::Close() {
  std::deque<Task> dropped;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(tasks_);
  }
  // Destroyed outside the lock: a task's captures may do anything when they go.
}

bool Inbox::Closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

// The virtual clock, with the inbox emptied at the start of each turn and the report at its end.
class WebBackend::WebLoop final : public EventLoop, public TimerService {
 public:
  explicit WebLoop(WebBackend& owner) : owner_(owner) {}

  std::uint64_t Now() const override { return clock_.Now(); }
  void Post(Task task) override { clock_.Post(std::move(task)); }
  void PostAfter(std::uint32_t delayMs, Task task) override {
    clock_.PostAfter(delayMs, std::move(task));
  }
  void RunFor(std::uint32_t ms) override {
    owner_.RunInbox();
    clock_.RunFor(ms);
    owner_.EndTurn();
  }
  // A modal dialog: the clock follows real time, and work from the page is taken in, until done.
  bool RunUntil(const std::function<bool()>& done) override {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    std::uint64_t advanced = 0;
    for (;;) {
      owner_.RunInbox();
      const auto elapsed = static_cast<std::uint64_t>(
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
      if (elapsed > advanced) {
        clock_.RunFor(static_cast<std::uint32_t>(elapsed - advanced));
        advanced = elapsed;
      }
      owner_.EndTurn();
      if (done()) return true;
      if (owner_.stop_ != nullptr && owner_.stop_->load()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  TimerId AddTimer(Task onTick) override { return clock_.AddTimer(std::move(onTick)); }
  void StartTimer(TimerId id, std::uint32_t intervalMs) override {
    clock_.StartTimer(id, intervalMs);
  }
  void StopTimer(TimerId id) override { clock_.StopTimer(id); }
  void RemoveTimer(TimerId id) override { clock_.RemoveTimer(id); }

 private:
  WebBackend& owner_;
  VirtualEventLoop clock_;
};

// Every change the model reports about a control makes the page's copy out of date.
class WebBackend::ChangePeer final : public Peer {
 public:
  explicit ChangePeer(WebBackend& owner) : owner_(owner) { ++owner_.revision_; }
  ~ChangePeer() override { ++owner_.revision_; }
  void Sync(Property) override { ++owner_.revision_; }
  void Invalidate(const Rect&) override { owner_.painted_ = true; }

 private:
  WebBackend& owner_;
};

WebBackend::WebBackend()
    : loop_(std::make_unique<WebLoop>(*this)), inbox_(std::make_shared<Inbox>()) {}

WebBackend::~WebBackend() { inbox_->Close(); }

EventLoop& WebBackend::Loop() { return *loop_; }
TimerService& WebBackend::Timers() { return *loop_; }

std::unique_ptr<Peer> WebBackend::CreatePeer(Control&) {
  return std::make_unique<ChangePeer>(*this);
}

void WebBackend::RunInbox() {
  for (Task& task : inbox_->TakeAll()) task();
}

void WebBackend::EndTurn() {
  if (shownCount_) {
    const std::uint64_t shown = shownCount_();
    if (shown != shown_) painted_ = true;
    shown_ = shown;
  }
  if (!painted_ && revision_ == reportedRevision_) return;
  const TurnReport report{revision_, painted_};
  painted_ = false;
  reportedRevision_ = revision_;
  if (afterTurn_) afterTurn_(report);
}

}  // namespace ui::web
