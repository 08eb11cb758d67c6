#include "resampler.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <thread>

namespace kivrel::host {

namespace {

constexpr int ZeroCrossings = 48;
constexpr double KaiserBeta = 7.9;
constexpr double CutoffFraction = 0.95;
constexpr int MaxExactPhases = 4096;

double BesselI0(double x) {
  double sum = 1.0, term = 1.0;
  for (int k = 1; k < 50; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
    if (term < 1e-12 * sum) break;
  }
  return sum;
}

}  // namespace

Resampler::Resampler(int inRate, int outRate, int channels)
    : channels_(std::max(channels, 1)), passthrough_(inRate == outRate) {
  if (passthrough_ || inRate <= 0 || outRate <= 0) {
    passthrough_ = true;
    return;
  }
  const uint64_t g = std::gcd(static_cast<uint64_t>(inRate), static_cast<uint64_t>(outRate));
  up_ = static_cast<uint64_t>(outRate) / g;
  down_ = static_cast<uint64_t>(inRate) / g;
  phases_ = up_ <= MaxExactPhases ? static_cast<int>(up_) : MaxExactPhases;

  // Cutoff relative to the input's sample rate (0.5 = input Nyquist).
  const double cutoff = 0.5 * CutoffFraction * std::min(1.0, double(outRate) / double(inRate));
  halfTaps_ = static_cast<int>(std::ceil(ZeroCrossings / (2.0 * cutoff)));
  const int taps = 2 * halfTaps_;
  table_.assign(static_cast<std::size_t>(phases_) * taps, 0.0f);
  const double i0Beta = BesselI0(KaiserBeta);
  for (int p = 0; p < phases_; ++p) {
    const double frac = double(p) / phases_;  // output sits frac input samples past tap centre
    double sum = 0.0;
    std::vector<double> row(taps);
    for (int k = 0; k < taps; ++k) {
      // Tap k multiplies input sample (base - halfTaps_ + 1 + k); its distance from the output.
      const double t = double(k - halfTaps_ + 1) - frac;
      const double x = 2.0 * cutoff * t;
      const double sinc = x == 0.0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
      const double r = t / halfTaps_;
      const double w =
          std::abs(r) >= 1.0 ? 0.0 : BesselI0(KaiserBeta * std::sqrt(1.0 - r * r)) / i0Beta;
      row[k] = 2.0 * cutoff * sinc * w;
      sum += row[k];
    }
    // Unity gain at DC for every phase, so a constant stays constant.
    for (int k = 0; k < taps; ++k)
      table_[static_cast<std::size_t>(p) * taps + k] = static_cast<float>(row[k] / sum);
  }
}

void Resampler::Process(const float* in, std::size_t frames, std::vector<float>& out) {
  if (passthrough_) {
    out.insert(out.end(), in, in + frames * channels_);
    inputFrames_ += frames;
    return;
  }
  if (buffer_.empty() && bufferStart_ == 0 && inputFrames_ == 0) {
    // Silence before the start, so the first outputs have a full filter history.
    buffer_.assign(static_cast<std::size_t>(halfTaps_) * channels_, 0.0f);
  }
  buffer_.insert(buffer_.end(), in, in + frames * channels_);
  inputFrames_ += frames;
  Produce(out, false);
}

void Resampler::Flush(std::vector<float>& out) {
  if (passthrough_) return;
  if (buffer_.empty() && inputFrames_ == 0) return;
  buffer_.insert(buffer_.end(), static_cast<std::size_t>(2 * halfTaps_) * channels_, 0.0f);
  Produce(out, true);
}

void Resampler::Produce(std::vector<float>& out, bool draining) {
  const int taps = 2 * halfTaps_;
  const uint64_t total = (inputFrames_ * up_ + down_ / 2) / down_;  // outputs the input makes
  // buffer_ holds halfTaps_ frames of leading silence: absolute input frame j is at
  // buffer index j + halfTaps_ - bufferStart_.
  const uint64_t bufferFrames = buffer_.size() / channels_;
  // How many outputs the buffered input allows: taps cover input frames
  // base - halfTaps_ + 1 .. base + halfTaps_ of each output's base frame.
  uint64_t count = 0;
  while (true) {
    const uint64_t n = nextOut_ + count;
    if (draining && n >= total) break;
    const uint64_t base = (n * down_) / up_;
    if (base + 2 * halfTaps_ - bufferStart_ >= bufferFrames) break;
    if (!draining && base + halfTaps_ >= inputFrames_) break;
    ++count;
  }
  const std::size_t first = out.size();
  out.resize(first + count * channels_);
  auto compute = [&](uint64_t from, uint64_t to) {
    for (uint64_t i = from; i < to; ++i) {
      const uint64_t pos = (nextOut_ + i) * down_;
      const uint64_t base = pos / up_;  // input frame at or before the output instant
      const uint64_t rem = pos % up_;
      const int phase = phases_ == static_cast<int>(up_) ? static_cast<int>(rem)
                                                         : static_cast<int>((rem * phases_) / up_);
      const float* coeff = &table_[static_cast<std::size_t>(phase) * taps];
      const float* src = &buffer_[(base + 1 - bufferStart_) * channels_];
      float* dst = &out[first + i * channels_];
      if (channels_ == 2) {
        // Four independent partial sums per channel let the compiler keep several lanes busy.
        float l[4] = {}, r[4] = {};
        int k = 0;
        for (; k + 4 <= taps; k += 4)
          for (int j = 0; j < 4; ++j) {
            l[j] += coeff[k + j] * src[2 * (k + j)];
            r[j] += coeff[k + j] * src[2 * (k + j) + 1];
          }
        float left = (l[0] + l[1]) + (l[2] + l[3]), right = (r[0] + r[1]) + (r[2] + r[3]);
        for (; k < taps; ++k) {
          left += coeff[k] * src[2 * k];
          right += coeff[k] * src[2 * k + 1];
        }
        dst[0] = left;
        dst[1] = right;
      } else {
        for (int c = 0; c < channels_; ++c) {
          float acc = 0.0f;
          for (int k = 0; k < taps; ++k) acc += coeff[k] * src[k * channels_ + c];
          dst[c] = acc;
        }
      }
    }
  };
  // Long blocks (a whole file being analysed) are shared among a few threads; each output
  // depends only on the input, so the result is the same however it is split.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const unsigned threads = count * taps >= 400000 ? std::min(cores, 4u) : 1u;
  if (threads > 1) {
    std::vector<std::thread> pool;
    const uint64_t share = (count + threads - 1) / threads;
    for (unsigned t = 1; t < threads; ++t)
      pool.emplace_back(compute, std::min(count, t * share), std::min(count, (t + 1) * share));
    compute(0, std::min(count, share));
    for (auto& th : pool) th.join();
  } else {
    compute(0, count);
  }
  nextOut_ += count;
  // Drop input no future output needs.
  const uint64_t needFrom = (nextOut_ * down_) / up_ + 1;  // buffer index of the next first tap
  const uint64_t drop = needFrom > bufferStart_ ? needFrom - bufferStart_ : 0;
  if (drop > 4096 && drop <= bufferFrames) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(drop * channels_));
    bufferStart_ += drop;
  }
}

}  // namespace kivrel::host
