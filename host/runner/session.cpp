#include "session.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace kivrel::host {

void RunVirtualClock(PluginSession& session, const std::vector<StreamFrame>& frames, int frameMs) {
  if (frames.empty() || frameMs < 1) return;
  const uint64_t n = static_cast<uint64_t>(frameMs);
  const uint64_t base = session.Now();
  session.Render(frames[0]);
  const uint64_t end = frames.size() * n;
  for (uint64_t t = 1; t <= end; ++t) {
    if (t % n == 0 && t / n < frames.size()) session.Render(frames[t / n]);
    session.RunUntil(base + t);
  }
}

void RunRealTime(PluginSession& session, AudioClock& clock, const std::vector<StreamFrame>& frames,
                 int frameMs, const std::atomic<bool>& stop) {
  if (frames.empty() || frameMs < 1) return;
  const uint64_t n = static_cast<uint64_t>(frameMs);
  const uint64_t base = session.Now();
  const uint64_t end = frames.size() * n;
  uint64_t t = 0;        // relative to base: last millisecond run
  std::size_t next = 0;  // next frame to render
  auto next_tick = std::chrono::steady_clock::now();
  while (!stop.load() && !clock.Failed()) {
    const bool done = clock.Done();
    uint64_t heard = static_cast<uint64_t>(std::max(0.0, std::floor(clock.HeardMs())));
    if (done) heard = std::max(heard, end);
    heard = std::min(heard, end);
    if (next == 0 && heard == 0) {
      session.Render(frames[0]);  // t = 0
      next = 1;
    }
    while (t < heard) {
      ++t;
      // After a stall the clock catches up millisecond by millisecond, so every frame still
      // reaches Render at its own moment of the virtual clock, as in a simulation.
      if (next < frames.size() && t == next * n) session.Render(frames[next++]);
      session.RunUntil(base + t);
    }
    if (t >= end) break;
    next_tick += std::chrono::milliseconds(1);
    const auto now = std::chrono::steady_clock::now();
    if (next_tick < now - std::chrono::milliseconds(50))
      next_tick = now;  // do not race to catch up
    std::this_thread::sleep_until(next_tick);
  }
}

namespace {

// The clock in step with real time until `stop` is set or `more()` says no: each millisecond t
// (from the start) goes first to `beforeMs(t, now)`, then to the timers. Sleeps a millisecond at a
// time; after a stall the clock catches up millisecond by millisecond, without racing the sleeps.
template <class More, class BeforeMs>
void FollowRealTime(PluginSession& session, const std::atomic<bool>& stop, More more,
                    BeforeMs beforeMs) {
  const auto start = std::chrono::steady_clock::now();
  const uint64_t base = session.Now();
  uint64_t t = 0;
  auto next_tick = start;
  while (!stop.load() && more()) {
    const uint64_t now =
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - start)
                                  .count());
    while (t < now) {
      ++t;
      beforeMs(t, now);
      session.RunUntil(base + t);
    }
    next_tick += std::chrono::milliseconds(1);
    const auto wall = std::chrono::steady_clock::now();
    if (next_tick < wall - std::chrono::milliseconds(50)) next_tick = wall;
    std::this_thread::sleep_until(next_tick);
  }
}

}  // namespace

void RunSilence(PluginSession& session, int frameMs, const std::atomic<bool>& stop) {
  if (frameMs < 1) return;
  const StreamFrame silence{};
  const uint64_t n = static_cast<uint64_t>(frameMs);
  session.Render(silence);
  FollowRealTime(
      session, stop, [] { return true; },
      [&](uint64_t t, uint64_t) {
        if (t % n == 0) session.Render(silence);
      });
}

bool RunLive(PluginSession& session, PulseCapture& capture, const std::atomic<bool>& stop) {
  StreamFrame frame{};
  bool failed = false;
  FollowRealTime(
      session, stop,
      [&] {
        failed = !capture.Error().empty();
        return !failed;
      },
      [&](uint64_t t, uint64_t now) {
        if (t == now && capture.TakeFrame(&frame)) session.Render(frame);
      });
  return !failed;
}

}  // namespace kivrel::host
