#pragma once
// The slow side of an output on a thread of its own. The engine's tick only leaves the newest
// value in a one-value mailbox and goes on (a slow network or a stuck device never delays the
// 1 ms schedule); the thread hands each new value to the output, never sooner than one tick
// after the previous hand-over, and hands the last value again after a quiet `KeepAlive` when
// the output asks for it. Values overtaken by a newer one before the thread took them are
// skipped: what matters is the lamps' present state. A value is a port byte, or the bytes of
// several outputs side by side (a DMX universe that several outputs share).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace kivrel::host {

class OutputWorker {
 public:
  // Puts `value` out; false with a message when the output can no longer work (the device is
  // gone). `keepAlive` says whether this is a repeat of an unchanged value.
  using Deliver = std::function<bool(uint64_t value, bool keepAlive, std::string* error)>;

  struct Timing {
    std::chrono::microseconds MinSpacing{1000};  // the engine's tick
    std::chrono::milliseconds KeepAlive{0};      // 0 = no repeats
  };

  // `onFailure` runs on the worker thread once, right after a failed delivery.
  OutputWorker(Deliver deliver, Timing timing, std::function<void()> onFailure);
  ~OutputWorker();
  OutputWorker(const OutputWorker&) = delete;
  OutputWorker& operator=(const OutputWorker&) = delete;

  void Post(uint64_t value);
  // Ends the thread (what is still in the mailbox is dropped). Safe to call twice.
  void Stop();
  // The failed delivery's message, empty while all is well.
  std::string Error() const;

 private:
  void Run();

  Deliver deliver_;
  Timing timing_;
  std::function<void()> onFailure_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  uint64_t latest_ = 0;
  bool pending_ = false;
  bool posted_ = false;
  bool stopping_ = false;
  bool awaitingValue_ = false;  // the thread waits for a value, and a new one must wake it
  bool failed_ = false;
  std::string error_;
  std::thread thread_;
};

}  // namespace kivrel::host
