#include "output_worker.h"

namespace kivrel::host {

OutputWorker::OutputWorker(Deliver deliver, Timing timing, std::function<void()> onFailure)
    : deliver_(std::move(deliver)), timing_(timing), onFailure_(std::move(onFailure)) {
  thread_ = std::thread([this] { Run(); });
}

OutputWorker::~OutputWorker() { Stop(); }

void OutputWorker::Post(uint64_t value) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failed_ || stopping_) return;
    // The same value again (the engine writes every tick) needs no wake-up.
    if (posted_ && value == latest_) return;
    latest_ = value;
    posted_ = true;
    pending_ = true;
    // Waking the thread costs the tick a system call; it is done only when the thread waits for
    // a value. While it sleeps out the spacing after a hand-over, it looks for one when it wakes.
    if (!awaitingValue_) return;
  }
  wake_.notify_one();
}

void OutputWorker::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

std::string OutputWorker::Error() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return error_;
}

void OutputWorker::Run() {
  using Clock = std::chrono::steady_clock;
  Clock::time_point lastSent{};
  bool sentAny = false;
  uint64_t sent = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // No faster than the tick: nothing goes out sooner than MinSpacing after a hand-over, and a
    // burst of changes meanwhile collapses into its newest value. Values do not wake this sleep.
    if (sentAny) {
      wake_.wait_until(lock, lastSent + timing_.MinSpacing, [&] { return stopping_; });
      if (stopping_) return;
    }
    const bool keepAlive = timing_.KeepAlive.count() > 0 && sentAny;
    awaitingValue_ = true;
    if (keepAlive)
      wake_.wait_until(lock, lastSent + timing_.KeepAlive, [&] { return stopping_ || pending_; });
    else
      wake_.wait(lock, [&] { return stopping_ || pending_; });
    awaitingValue_ = false;
    if (stopping_) return;
    bool repeat = false;
    if (pending_) {
      sent = latest_;
      pending_ = false;
    } else if (Clock::now() >= lastSent + timing_.KeepAlive) {
      repeat = true;
    } else {
      continue;
    }
    lock.unlock();
    std::string error;
    const bool ok = deliver_(sent, repeat, &error);
    lastSent = Clock::now();
    sentAny = true;
    lock.lock();
    if (!ok) {
      failed_ = true;
      error_ = error;
      lock.unlock();
      if (onFailure_) onFailure_();
      return;
    }
  }
}

}  // namespace kivrel::host
