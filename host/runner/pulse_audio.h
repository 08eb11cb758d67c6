#pragma once
// The sound server through libpulse-simple: playing a source in time (on its own thread, so the
// engine's 1 ms ticks never wait for the audio), and capturing the monitor of what the system
// plays. Both report where the listener is in the audio, which is what the lamps follow.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio_source.h"
#include "spectrum_analyzer.h"

namespace kivrel::host {

// Milliseconds of audio the listener has heard so far.
class AudioClock {
 public:
  virtual ~AudioClock() = default;
  virtual double HeardMs() = 0;
  // True once everything has been heard (or the playback failed).
  virtual bool Done() = 0;
  // The playback broke off (the sound server went away): the run ends there.
  virtual bool Failed() { return false; }
};

// No sound device: the audio "plays" silently in real time from Start.
class SilentClock : public AudioClock {
 public:
  explicit SilentClock(double durationMs) : durationMs_(durationMs) {}
  void Start() { start_ = std::chrono::steady_clock::now(); }
  double HeardMs() override;
  bool Done() override { return HeardMs() >= durationMs_; }

 private:
  double durationMs_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

class PulsePlayer : public AudioClock {
 public:
  // Connects to the sound server, playing to `sink` (empty = the default output); null with the
  // server's message when there is none or the sink is unknown.
  static std::unique_ptr<PulsePlayer> Connect(const std::string& streamName, std::string* error,
                                              const std::string& sink = "");
  ~PulsePlayer() override;

  // Plays the source on a thread of its own until it ends or Stop.
  void Start(std::unique_ptr<AudioSource> source);
  // Stops at once (what is still buffered is dropped) and joins the thread.
  void Stop();
  double HeardMs() override;
  bool Done() override { return done_.load(); }
  bool Failed() override { return !Error().empty(); }
  // A failure met while playing, if any.
  std::string Error();

 private:
  PulsePlayer() = default;
  void Run(std::unique_ptr<AudioSource> source);

  void* pa_ = nullptr;  // pa_simple*
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> done_{false};
  std::mutex mutex_;
  double positionMs_ = 0;  // heard position at the moment below
  std::chrono::steady_clock::time_point stamp_{};
  bool started_ = false;
  double lastReported_ = 0;
  double writtenMs_ = 0;
  std::string error_;
};

// Live capture: each 20 ms block of the monitor source goes through a framer; the newest frame
// is handed to the caller's thread.
class PulseCapture {
 public:
  // source empty = "@DEFAULT_MONITOR@", the monitor of the default output.
  static std::unique_ptr<PulseCapture> Connect(const std::string& source, int frameMs,
                                               std::string* error);
  ~PulseCapture();
  void Start();
  void Stop();
  // The newest frame since the last call, if one came.
  bool TakeFrame(StreamFrame* frame);
  std::string Error();

 private:
  PulseCapture() = default;
  void Run();

  void* pa_ = nullptr;
  int frameMs_ = DefaultFrameMs;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  bool fresh_ = false;
  StreamFrame latest_{};
  std::string error_;
};

}  // namespace kivrel::host
