// When the hosts hand frames to Render and how their clocks run the timers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session.h"

namespace kivrel::host {
namespace {

// Records "R<frame>" for each Render (the frame's first byte names it) and "T<ms>" for each
// millisecond the clock ran to.
class RecordingSession : public PluginSession {
 public:
  void Render(const StreamFrame& frame) override { log.push_back("R" + std::to_string(frame[0])); }
  void RunUntil(uint64_t ms) override {
    while (now_ < ms) log.push_back("T" + std::to_string(++now_));
  }
  uint64_t Now() const override { return now_; }
  std::vector<std::string> log;

 private:
  uint64_t now_ = 0;
};

std::vector<StreamFrame> Numbered(int count) {
  std::vector<StreamFrame> frames(count);
  for (int k = 0; k < count; ++k) frames[k].fill(static_cast<uint8_t>(k));
  return frames;
}

using Log = std::vector<std::string>;

TEST(VirtualClock, RendersFrameKAtKTimesNBeforeThatMillisecondsTimers) {
  RecordingSession s;
  RunVirtualClock(s, Numbered(3), 2);
  EXPECT_EQ(s.log, (Log{"R0", "T1", "R1", "T2", "T3", "R2", "T4", "T5", "T6"}));
}

TEST(VirtualClock, OneMillisecondFramesAndNoFrames) {
  RecordingSession one;
  RunVirtualClock(one, Numbered(2), 1);
  EXPECT_EQ(one.log, (Log{"R0", "R1", "T1", "T2"}));
  RecordingSession none;
  RunVirtualClock(none, {}, 20);
  EXPECT_TRUE(none.log.empty());
}

// A listener position that follows a script, one value per query.
class ScriptedClock : public AudioClock {
 public:
  explicit ScriptedClock(std::vector<double> ms) : ms_(std::move(ms)) {}
  double HeardMs() override { return ms_[std::min(i_++, ms_.size() - 1)]; }
  bool Done() override { return i_ >= ms_.size(); }

 private:
  std::vector<double> ms_;
  std::size_t i_ = 0;
};

TEST(RealTime, CatchesUpAfterAStallWithEveryFrameAtItsOwnMillisecond) {
  RecordingSession s;
  ScriptedClock clock({0, 1.5, 1.9, 7.2, 7.2});  // a stall from 1 to 7 ms
  std::atomic<bool> stop{false};
  RunRealTime(s, clock, Numbered(5), 2, stop);
  EXPECT_EQ(s.log, (Log{"R0", "T1", "R1", "T2", "T3", "R2", "T4", "T5", "R3", "T6", "T7", "R4",
                        "T8", "T9", "T10"}));
}

TEST(RealTime, AStartLateUnderLoadStillPlaysEveryFrame) {
  RecordingSession s;
  ScriptedClock clock({6.3, 10});  // the listener 6 ms in at the first look
  std::atomic<bool> stop{false};
  RunRealTime(s, clock, Numbered(5), 2, stop);
  EXPECT_EQ(s.log, (Log{"R0", "T1", "R1", "T2", "T3", "R2", "T4", "T5", "R3", "T6", "T7", "R4",
                        "T8", "T9", "T10"}));
}

// Plays to 3 ms, then the sound server goes away.
class FailingClock : public AudioClock {
 public:
  double HeardMs() override { return ms_ = std::min(ms_ + 1.0, 3.0); }
  bool Done() override { return ms_ >= 3.0; }
  bool Failed() override { return ms_ >= 3.0; }

 private:
  double ms_ = -1.0;
};

TEST(RealTime, AFailedPlaybackEndsTheRunWhereTheListenerIs) {
  RecordingSession s;
  FailingClock clock;
  std::atomic<bool> stop{false};
  RunRealTime(s, clock, Numbered(50), 2, stop);
  EXPECT_EQ(s.log, (Log{"R0", "T1", "R1", "T2", "T3"})) << "not run on to the end of the audio";
}

// Notes each query of the listener's position in the session's log, so the log shows which
// frames went to Render before the listener had heard them.
class LoggingClock : public ScriptedClock {
 public:
  LoggingClock(std::vector<double> ms, Log& log) : ScriptedClock(std::move(ms)), log_(log) {}
  double HeardMs() override {
    const double ms = ScriptedClock::HeardMs();
    log_.push_back("Q" + std::to_string(static_cast<int>(ms)));
    return ms;
  }

 private:
  Log& log_;
};

TEST(RealTime, ANegativeOffsetLooksAheadAndAPositiveOneDelaysToTheEnd) {
  {
    RecordingSession s;
    LoggingClock clock({0, 2, 4}, s.log);
    std::atomic<bool> stop{false};
    RunRealTime(s, clock, Numbered(5), 2, stop, -4);
    EXPECT_EQ(s.log, (Log{"Q0", "R0", "T1", "R1", "T2", "T3", "R2", "T4", "Q2", "T5", "R3", "T6",
                          "Q4", "T7", "R4", "T8", "Q4", "T9", "T10"}))
        << "4 ms ahead of the listener, never past the end";
  }
  {
    RecordingSession s;
    LoggingClock clock({0, 2, 4, 10}, s.log);
    std::atomic<bool> stop{false};
    RunRealTime(s, clock, Numbered(5), 2, stop, 4);
    ASSERT_GE(s.log.size(), 5u);
    EXPECT_EQ(Log(s.log.begin(), s.log.begin() + 6), (Log{"Q0", "R0", "Q2", "Q4", "Q10", "T1"}))
        << "4 ms behind the listener";
    EXPECT_EQ(s.log.back(), "T10") << "the last frames play out after the audio has ended";
  }
}

TEST(RealTime, EndsAtOnceWhenStopped) {
  RecordingSession s;
  ScriptedClock clock({0, 1, 2, 3});
  std::atomic<bool> stop{true};
  RunRealTime(s, clock, Numbered(5), 2, stop);
  EXPECT_TRUE(s.log.empty());
}

}  // namespace
}  // namespace kivrel::host
