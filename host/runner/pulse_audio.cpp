/*
 * Plays and captures stereo float audio through blocking libpulse-simple calls, on one thread per
 * stream. Connect loads the library and opens the stream, Start launches the thread, and Stop
 * raises a flag and joins it. The player's thread publishes how much it has written and how much
 * the listener has heard, from which HeardMs estimates the present position; the capture thread
 * publishes just its newest spectrum frame. A mutex guards these values and the error text, while
 * the stop and done flags are atomic.
 */
#include "pulse_audio.h"

#include <signal.h>

#include <algorithm>

#include "services.h"

namespace kivrel::host {

namespace {

pa_sample_spec StereoFloat() {
  pa_sample_spec spec{};
  spec.format = PA_SAMPLE_FLOAT32LE;
  spec.rate = SpectrumRate;
  spec.channels = 2;
  return spec;
}

pa_simple* Simple(void* p) { return static_cast<pa_simple*>(p); }

// The sound server's calls, once a Connect has loaded them.
const PulseCalls& Pa() { return LoadServices(nullptr)->Pulse; }

// Ctrl-C belongs to the main thread, which ends the run like Quit; the audio threads never see it.
template <typename F>
std::thread StartWithoutSignals(F&& f) {
  // A new thread inherits its creator's signal mask, so the signals are blocked before the thread
  // exists and the caller's old mask is put back afterwards. Blocking them inside the thread would
  // leave a gap at its start.
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGINT);
  sigaddset(&block, SIGTERM);
  sigaddset(&block, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &block, &old);
  std::thread t(std::forward<F>(f));
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return t;
}

}  // namespace

double SilentClock::HeardMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_)
      .count();
}

std::unique_ptr<PulsePlayer> PulsePlayer::Connect(const std::string& streamName, std::string* error,
                                                  const std::string& sink) {
  // Has to succeed first: Pa() dereferences the loaded services without a check.
  if (LoadServices(error) == nullptr) return nullptr;
  const pa_sample_spec spec = StereoFloat();
  // A short server buffer (about 100 ms), so what we hear and what we tell the lamps stay close.
  pa_buffer_attr attr{};
  // All ones leaves a value to the server; only tlength, the amount kept buffered, is chosen here.
  attr.maxlength = static_cast<uint32_t>(-1);
  attr.tlength = static_cast<uint32_t>(Pa().UsecToBytes(100 * 1000, &spec));
  attr.prebuf = static_cast<uint32_t>(-1);
  attr.minreq = static_cast<uint32_t>(-1);
  attr.fragsize = static_cast<uint32_t>(-1);
  int err = 0;
  pa_simple* s =
      Pa().SimpleNew(nullptr, "kivrel", PA_STREAM_PLAYBACK, sink.empty() ? nullptr : sink.c_str(),
                     streamName.c_str(), &spec, nullptr, &attr, &err);
  if (s == nullptr) {
    *error = sink.empty() ? std::string(Pa().StrError(err)) : sink + ": " + Pa().StrError(err);
    return nullptr;
  }
  std::unique_ptr<PulsePlayer> p(new PulsePlayer());
  p->pa_ = s;
  return p;
}

PulsePlayer::~PulsePlayer() {
  // The thread must be joined before the stream is freed, as it may be inside a call on it.
  Stop();
  if (pa_ != nullptr) Pa().SimpleFree(Simple(pa_));
}

void PulsePlayer::Start(std::unique_ptr<AudioSource> source) {
  // The source moves into the thread, which then owns it; the lambda is mutable so that it can be
  // moved on into Run.
  thread_ = StartWithoutSignals([this, s = std::move(source)]() mutable { Run(std::move(s)); });
}

void PulsePlayer::Stop() {
  // The flag is looked at between blocks, so the join waits for a call in progress to return.
  // Without a running thread this only sets the flag.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void PulsePlayer::Run(std::unique_ptr<AudioSource> source) {
  std::vector<float> block;
  constexpr std::size_t BlockFrames = SpectrumRate / 50;  // 20 ms
  bool more = true;
  int err = 0;
  while (more && !stop_) {
    block.clear();
    // The last read may return false and still deliver samples, so the block is written before the
    // loop ends.
    more = source->Read(BlockFrames, block);
    if (!more && !source->Error().empty()) {
      std::lock_guard lock(mutex_);
      error_ = source->Error();
      break;
    }
    if (!block.empty() &&
        Pa().SimpleWrite(Simple(pa_), block.data(), block.size() * sizeof(float), &err) < 0) {
      std::lock_guard lock(mutex_);
      error_ = std::string("sound server: ") + Pa().StrError(err);
      break;
    }
    const pa_usec_t latency = Pa().SimpleGetLatency(Simple(pa_), &err);
    std::lock_guard lock(mutex_);
    writtenMs_ += 1000.0 * double(block.size() / 2) / SpectrumRate;
    // Heard is what was written less what is still on its way: with 100 ms written and a latency
    // of 80 ms, the listener is at 20 ms. The floor of 0 covers a latency longer than the audio
    // written so far.
    positionMs_ = std::max(0.0, writtenMs_ - double(latency) / 1000.0);
    stamp_ = std::chrono::steady_clock::now();
    started_ = true;
  }
  // An unstopped player waits until the buffered rest has played, so Done turns true only after
  // that; a stopped one throws the rest away.
  if (!stop_) {
    Pa().SimpleDrain(Simple(pa_), &err);
  } else {
    Pa().SimpleFlush(Simple(pa_), &err);
  }
  {
    std::lock_guard lock(mutex_);
    // Set before done_, so a caller that sees Done also gets the final position from HeardMs.
    positionMs_ = writtenMs_;
    stamp_ = std::chrono::steady_clock::now();
  }
  done_ = true;
}

double PulsePlayer::HeardMs() {
  std::lock_guard lock(mutex_);
  if (!started_) return 0;
  double ms = positionMs_;
  if (!done_) {
    // Between writes the listener moves on at real time, but never past what was written.
    ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - stamp_)
              .count();
    // With a position of 20, 100 written and 90 ms gone since the stamp, the sum of 110 is cut to
    // 100.
    ms = std::min(ms, writtenMs_);
  }
  // A fresh latency reading can land behind the estimate: after 35 was reported, a new 33 still
  // gives 35.
  lastReported_ = std::max(lastReported_, ms);  // never backwards
  return lastReported_;
}

std::string PulsePlayer::Error() {
  std::lock_guard lock(mutex_);
  return error_;
}

std::unique_ptr<PulseCapture> PulseCapture::Connect(const std::string& source, int frameMs,
                                                    std::string* error) {
  if (LoadServices(error) == nullptr) return nullptr;
  const pa_sample_spec spec = StereoFloat();
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<uint32_t>(-1);
  // Asks for pieces of about 20 ms, so that frames are not held back by a large server buffer.
  attr.fragsize = static_cast<uint32_t>(Pa().UsecToBytes(20 * 1000, &spec));
  int err = 0;
  const std::string device = source.empty() ? "@DEFAULT_MONITOR@" : source;
  pa_simple* s = Pa().SimpleNew(nullptr, "kivrel", PA_STREAM_RECORD, device.c_str(),
                                "colour music input", &spec, nullptr, &attr, &err);
  if (s == nullptr) {
    *error = device + ": " + Pa().StrError(err);
    return nullptr;
  }
  std::unique_ptr<PulseCapture> c(new PulseCapture());
  c->pa_ = s;
  c->frameMs_ = frameMs;
  return c;
}

PulseCapture::~PulseCapture() {
  Stop();
  if (pa_ != nullptr) Pa().SimpleFree(Simple(pa_));
}

void PulseCapture::Start() {
  thread_ = StartWithoutSignals([this] { Run(); });
}

void PulseCapture::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void PulseCapture::Run() {
  SpectrumFramer framer(frameMs_);
  // Two interleaved samples for each of the SpectrumRate / 100 frames.
  std::vector<float> block(2 * SpectrumRate / 100);  // 10 ms reads
  std::vector<StreamFrame> frames;
  int err = 0;
  while (!stop_) {
    // Blocks until the whole buffer is filled. A failure ends the thread, leaving its message for
    // Error.
    if (Pa().SimpleRead(Simple(pa_), block.data(), block.size() * sizeof(float), &err) < 0) {
      std::lock_guard lock(mutex_);
      error_ = std::string("sound server: ") + Pa().StrError(err);
      return;
    }
    frames.clear();
    framer.Push(block.data(), block.size() / 2, frames);
    if (!frames.empty()) {
      std::lock_guard lock(mutex_);
      // One push can complete several frames or none. The last one wins, and it replaces a frame
      // the caller has not yet taken, so a slow caller skips frames instead of falling behind.
      latest_ = frames.back();
      fresh_ = true;
    }
  }
}

bool PulseCapture::TakeFrame(StreamFrame* frame) {
  std::lock_guard lock(mutex_);
  // Each frame is handed out once; without a new one the caller's frame is left untouched.
  if (!fresh_) return false;
  *frame = latest_;
  fresh_ = false;
  return true;
}

std::string PulseCapture::Error() {
  std::lock_guard lock(mutex_);
  return error_;
}

}  // namespace kivrel::host
