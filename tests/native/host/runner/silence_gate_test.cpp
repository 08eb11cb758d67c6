// The silence gate on music that fades to hiss and back, through the real plug-in host: while
// the hiss lasts no lamp is lit and the reference curve stays exactly as the music left it; the
// same music without the gate lets calibration pull the curve down until the hiss lights lamps.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio_source.h"
#include "known_parts_music.h"
#include "plugin_host.h"
#include "presets.h"
#include "session.h"
#include "settings_names.h"
#include "silence_settings.h"

namespace {

using namespace kivrel::host;

constexpr double MusicSeconds = 8, FadeSeconds = 1, HissSeconds = 4;
constexpr double HissFrom = MusicSeconds + FadeSeconds, HissTo = HissFrom + HissSeconds;

// Music, a fade to hiss (noise at about -34 dBFS, as a noisy recording between tracks), the hiss,
// a fade back and the music again.
std::vector<float> FadeToHissAndBack() {
  const std::vector<float> music = kivrel_test::MakeKnownPartsMusic(MusicSeconds).Stereo;
  const int rate = 44100;
  std::vector<float> out;
  uint32_t noise = 0x9E3779B9u;
  auto hiss = [&] {
    noise ^= noise << 13, noise ^= noise >> 17, noise ^= noise << 5;
    return 0.02f * (float(noise) / 4294967295.0f * 2.0f - 1.0f) * 1.7f;
  };
  auto add = [&](float music, double gain) {
    const float v = static_cast<float>(music * gain) + hiss();
    out.push_back(v);
    out.push_back(v);
  };
  const std::size_t n = music.size() / 2, fade = std::size_t(FadeSeconds * rate);
  for (std::size_t i = 0; i < n; ++i) add(music[2 * i], 1.0);
  for (std::size_t i = 0; i < fade; ++i) add(music[2 * (i % n)], 1.0 - double(i) / fade);
  for (std::size_t i = 0; i < std::size_t(HissSeconds * rate); ++i) add(0.0f, 0.0);
  for (std::size_t i = 0; i < fade; ++i) add(music[2 * (i % n)], double(i) / fade);
  for (std::size_t i = 0; i < n; ++i) add(music[2 * i], 1.0);
  return out;
}

struct Tick {
  uint8_t Lamps;
  int32_t QuietTicks;
  kivrel::BinArray Curve;
};

class Recorder : public PluginSession {
 public:
  explicit Recorder(LinuxPluginHost& host) : host_(host) {}
  void Render(const StreamFrame& frame) override { host_.Render(frame); }
  uint64_t Now() const override { return host_.Now(); }
  void RunUntil(uint64_t ms) override {
    host_.RunUntil(ms);
    const kivrel::EngineState& s = host_.State();
    Ticks.push_back(Tick{s.LampByte, s.Gate.QuietTicks, s.ThresholdCurve});
  }
  std::vector<Tick> Ticks;

 private:
  LinuxPluginHost& host_;
};

std::vector<Tick> RunMusic(const SilenceGateSettings& gate) {
  static const std::vector<float> audio = FadeToHissAndBack();
  MemoryAudioSource source(&audio);
  std::vector<StreamFrame> frames;
  std::string error;
  EXPECT_TRUE(FramesOf(source, DefaultFrameMs, &frames, &error)) << error;
  auto reg = LoadPreset(StarterPreset, &error);
  EXPECT_TRUE(reg) << error;
  NamedSettings named(*reg);
  // Calibration that replaces the curve: the mode in which silence does the most harm.
  EXPECT_TRUE(named.Set({"auto.mode=spectrum", "auto.level=16"}, &error)) << error;
  DiscardingPort port;
  LinuxPluginHost host(*reg, port);
  host.Init();
  host.SetSilenceGate(gate);
  Recorder rec(host);
  RunVirtualClock(rec, frames, DefaultFrameMs);
  host.SetPortOpen(false);
  host.Quit();
  return std::move(rec.Ticks);
}

std::size_t TickAt(double seconds) { return static_cast<std::size_t>(seconds * 1000); }

TEST(SilenceGate, TheHissStaysDarkAndTheCurveIsHeldUntilTheMusicReturns) {
  SilenceGateSettings gate;
  gate.On = true;
  gate.Level = 12;
  gate.AfterMs = 500;
  const std::vector<Tick> ticks = RunMusic(gate);
  ASSERT_GT(ticks.size(), TickAt(HissTo + FadeSeconds + MusicSeconds - 0.1));

  // No lamp lit from the time the gate closes to the end of the hiss.
  std::size_t dark = 0, litInHiss = 0;
  for (std::size_t t = TickAt(HissFrom + 0.6); t < TickAt(HissTo); ++t) {
    dark += ticks[t].QuietTicks >= gate.AfterMs;
    litInHiss += ticks[t].Lamps != 0;
  }
  EXPECT_EQ(dark, TickAt(HissTo) - TickAt(HissFrom + 0.6)) << "the hiss counts as quiet";
  EXPECT_EQ(litInHiss, 0u);

  // Every quiet tick keeps the curve the last loud tick left, up to the music's return.
  std::size_t firstQuiet = 0;
  for (std::size_t t = TickAt(MusicSeconds); t < TickAt(HissTo) && firstQuiet == 0; ++t)
    if (ticks[t].QuietTicks > 0 && ticks[t - 1].QuietTicks == 0) firstQuiet = t;
  ASSERT_GT(firstQuiet, 0u);
  std::size_t back = 0;
  for (std::size_t t = TickAt(HissTo); t < ticks.size() && back == 0; ++t)
    if (ticks[t].QuietTicks == 0) back = t;
  ASSERT_GT(back, TickAt(HissTo)) << "the music returns";
  const kivrel::BinArray& held = ticks[firstQuiet - 1].Curve;
  for (std::size_t t = TickAt(HissFrom); t < back; ++t)
    ASSERT_EQ(ticks[t].Curve, held) << "tick " << t << ": the curve moved while quiet";

  // The music lights lamps again once it is back.
  std::size_t litAfter = 0;
  for (std::size_t t = TickAt(HissTo + FadeSeconds); t < ticks.size(); ++t)
    litAfter += ticks[t].Lamps != 0;
  EXPECT_GT(litAfter, TickAt(MusicSeconds) / 4);
}

TEST(SilenceGate, WithoutItTheHissPullsTheCurveDownAndLightsLamps) {
  const std::vector<Tick> ticks = RunMusic(SilenceGateSettings{});
  std::size_t lit = 0;
  for (std::size_t t = TickAt(HissFrom + 0.6); t < TickAt(HissTo); ++t) lit += ticks[t].Lamps != 0;
  EXPECT_GT(lit, 0u) << "the fault the gate is for";
  EXPECT_NE(ticks[TickAt(HissTo) - 1].Curve, ticks[TickAt(MusicSeconds) - 1].Curve);
  for (const Tick& t : ticks) ASSERT_EQ(t.QuietTicks, 0) << "off: the gate counts nothing";
}

TEST(SilenceGate, SettingsAndTheCommandLineOption) {
  std::string error;
  auto reg = LoadPreset(StarterPreset, &error);
  ASSERT_TRUE(reg) << error;
  EXPECT_EQ(ReadSilenceGate(*reg), SilenceGateSettings{}) << "off by default";
  NamedSettings named(*reg);
  ASSERT_TRUE(named.Set({"silence.gate=on", "silence.level=9", "silence.after=1500"}, &error))
      << error;
  SilenceGateSettings stored = ReadSilenceGate(*reg);
  EXPECT_EQ(stored, (SilenceGateSettings{true, 9, 1500}));
  // In the program's own key, never in the plug-in's.
  const std::string text = reg->ToText();
  const std::size_t own = text.find("[HKEY_CURRENT_USER\\kivrel]\r\n");
  ASSERT_NE(own, std::string::npos) << text;
  EXPECT_GT(text.find("\"SilenceGate\"=dword:00000001", own), own) << text;
  EXPECT_GT(text.find("\"SilenceLevel\"=dword:00000009", own), own) << text;
  EXPECT_GT(text.find("\"SilenceAfter\"=dword:000005dc", own), own) << text;
  EXPECT_GT(text.find("Silence"), own) << "nothing of the gate in the plug-in's key";
  EXPECT_FALSE(named.Set({"silence.level=251"}, &error));
  EXPECT_FALSE(named.Set({"silence.after=-1"}, &error));

  struct Row {
    const char* Text;
    bool Ok;
    SilenceGateSettings Result;
  } rows[] = {
      {"off", true, {false, 9, 1500}},
      {"on", true, {true, 9, 1500}},
      {"on,level=3", true, {true, 3, 1500}},
      {"on,after=0,level=250", true, {true, 250, 0}},
      {"on,level=251", false, {}},
      {"on,after=60001", false, {}},
      {"on,loud=1", false, {}},
      {"off,level=3", false, {}},
      {"yes", false, {}},
      {"", false, {}},
  };
  for (const Row& r : rows) {
    SilenceGateSettings g = stored;
    std::string why;
    EXPECT_EQ(ApplySilenceGateOption(r.Text, &g, &why), r.Ok) << r.Text;
    if (r.Ok) {
      EXPECT_EQ(g, r.Result) << r.Text;
    } else {
      EXPECT_EQ(g, stored) << r.Text << ": unchanged on an error";
      EXPECT_NE(why.find("--silence-gate"), std::string::npos) << why;
    }
  }
}

// A running gate changed (from the settings page): the quiet counted so far stays while the gate
// stays on, so a shorter time darkens at once and a longer one goes on from where it is; a gate
// switched on, or off, counts afresh.
TEST(SilenceGate, ChangedWhileRunningKeepsTheQuietCountedSoFar) {
  struct Row {
    SilenceGateSettings Now;
    SilenceGateSettings Next;
    int32_t QuietBefore;
    int32_t QuietAfter;
  } rows[] = {
      {{true, 5, 1000}, {true, 5, 300}, 700, 700},
      {{true, 5, 1000}, {true, 40, 2000}, 1000, 1000},
      {{false, 5, 1000}, {true, 5, 1000}, 600, 0},
      {{true, 5, 1000}, {false, 5, 1000}, 600, 0},
  };
  for (const Row& r : rows) {
    kivrel::SilenceGate gate;
    ApplySilenceGate(r.Now, &gate);
    gate.QuietTicks = r.QuietBefore;
    ApplySilenceGate(r.Next, &gate);
    EXPECT_EQ(SilenceGateOf(gate), r.Next);
    EXPECT_EQ(gate.QuietTicks, r.QuietAfter) << r.Next.On << " " << r.Next.AfterMs;
  }
}

}  // namespace
