#pragma once
// The slow side of an output on a thread of its own. The engine's tick only leaves the newest
// port byte in a one-byte mailbox and goes on (a slow network or a stuck device never delays
// the 1 ms schedule); the thread hands each new byte to the output, never sooner than one tick
// after the previous hand-over, and hands the last byte again after a quiet `KeepAlive` when
// the output asks for it. Bytes overtaken by a newer one before the thread took them are
// skipped: what matters is the lamps' present state.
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
  // Puts `byte` out; false with a message when the output can no longer work (the device is
  // gone). `keepAlive` says whether this is a repeat of an unchanged byte.
  using Deliver = std::function<bool(uint8_t byte, bool keepAlive, std::string* error)>;

  struct Timing {
    std::chrono::microseconds MinSpacing{1000};  // the engine's tick
    std::chrono::milliseconds KeepAlive{0};      // 0 = no repeats
  };

  // `onFailure` runs on the worker thread once, right after a failed delivery.
  OutputWorker(Deliver deliver, Timing timing, std::function<void()> onFailure);
  ~OutputWorker();
  OutputWorker(const OutputWorker&) = delete;
  OutputWorker& operator=(const OutputWorker&) = delete;

  void Post(uint8_t byte);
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
  uint8_t latest_ = 0;
  bool pending_ = false;
  bool posted_ = false;
  bool stopping_ = false;
  bool failed_ = false;
  std::string error_;
  std::thread thread_;
};

}  // namespace kivrel::host
