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

void RunSilence(PluginSession& session, int frameMs, const std::atomic<bool>& stop) {
  if (frameMs < 1) return;
  const StreamFrame silence{};
  const uint64_t n = static_cast<uint64_t>(frameMs);
  const auto start = std::chrono::steady_clock::now();
  const uint64_t base = session.Now();
  uint64_t t = 0;
  session.Render(silence);
  auto next_tick = start;
  while (!stop.load()) {
    const uint64_t now =
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - start)
                                  .count());
    while (t < now) {
      ++t;
      if (t % n == 0) session.Render(silence);
      session.RunUntil(base + t);
    }
    next_tick += std::chrono::milliseconds(1);
    const auto wall = std::chrono::steady_clock::now();
    if (next_tick < wall - std::chrono::milliseconds(50)) next_tick = wall;
    std::this_thread::sleep_until(next_tick);
  }
}

bool RunLive(PluginSession& session, PulseCapture& capture, const std::atomic<bool>& stop) {
  const auto start = std::chrono::steady_clock::now();
  const uint64_t base = session.Now();
  uint64_t t = 0;
  StreamFrame frame{};
  auto next_tick = start;
  while (!stop.load()) {
    if (!capture.Error().empty()) return false;
    const uint64_t now =
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - start)
                                  .count());
    while (t < now) {
      ++t;
      if (t == now && capture.TakeFrame(&frame)) session.Render(frame);
      session.RunUntil(base + t);
    }
    next_tick += std::chrono::milliseconds(1);
    const auto wall = std::chrono::steady_clock::now();
    if (next_tick < wall - std::chrono::milliseconds(50)) next_tick = wall;
    std::this_thread::sleep_until(next_tick);
  }
  return true;
}

}  // namespace kivrel::host
