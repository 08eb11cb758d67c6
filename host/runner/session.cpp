#include "session.h"

#include <chrono>
#include <cmath>
#include <deque>
#include <utility>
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
                 int frameMs, const std::atomic<bool>& stop, int offsetMs) {
  if (frames.empty() || frameMs < 1) return;
  const uint64_t n = static_cast<uint64_t>(frameMs);
  const uint64_t base = session.Now();
  const uint64_t end = frames.size() * n;
  uint64_t t = 0;        // relative to base: last millisecond run
  std::size_t next = 0;  // next frame to render
  auto next_tick = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point doneAt{};
  bool sawDone = false;
  while (!stop.load() && !clock.Failed()) {
    const bool done = clock.Done();
    double heardMs = clock.HeardMs();
    if (done) {
      // Everything has been heard; a delayed run plays its last lamps out in real time.
      const auto now = std::chrono::steady_clock::now();
      if (!sawDone) doneAt = now, sawDone = true;
      heardMs = std::max(heardMs, double(end)) +
                std::chrono::duration<double, std::milli>(now - doneAt).count();
    }
    const double target = std::floor(heardMs - offsetMs);
    const uint64_t heard = std::min(static_cast<uint64_t>(std::max(0.0, target)), end);
    if (next == 0) {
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

bool RunLive(PluginSession& session, PulseCapture& capture, const std::atomic<bool>& stop,
             int delayMs) {
  const uint64_t delay = static_cast<uint64_t>(std::max(0, delayMs));
  StreamFrame frame{};
  // Frames waiting for their moment: the millisecond they go to Render, oldest first.
  std::deque<std::pair<uint64_t, StreamFrame>> waiting;
  bool failed = false;
  FollowRealTime(
      session, stop,
      [&] {
        failed = !capture.Error().empty();
        return !failed;
      },
      [&](uint64_t t, uint64_t now) {
        if (t == now && capture.TakeFrame(&frame)) waiting.emplace_back(now + delay, frame);
        while (!waiting.empty() && waiting.front().first <= t) {
          if (waiting.size() == 1 || waiting[1].first > t) session.Render(waiting.front().second);
          waiting.pop_front();
        }
      });
  return !failed;
}

}  // namespace kivrel::host
