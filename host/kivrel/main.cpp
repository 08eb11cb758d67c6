// The Linux runner of the lamp engine: `kivrel play | listen | analyze | simulate | demo`.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analyze.h"
#include "audio_source.h"
#include "command_line.h"
#include "demo_clip.h"
#include "demo_preset.h"
#include "outputs.h"
#include "plugin_host.h"
#include "plugin_instance.h"
#include "platform/posix/dev_port_output.h"
#include "pulse_audio.h"
#include "settings_file.h"
#include "session.h"
#include "spectrum_stream.h"

namespace {

using namespace kivrel::host;
namespace fs = std::filesystem;

std::atomic<bool> g_stop{false};

void OnSignal(int) { g_stop.store(true); }

// Ctrl-C (and a closed terminal or a kill) ends the run the way the player's Quit does.
void CatchStopSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
  // A reader of bytes:- that goes away must not kill the run before Quit has saved the
  // settings; the failed writes are reported at the end instead.
  signal(SIGPIPE, SIG_IGN);
}

// Said at once rather than at the end: the ioport output will not write where the settings point.
void WarnAboutPortAddress(const char* command, const CommandLine& line,
                          const LinuxPluginHost& host) {
  const uint16_t address = host.State().PortAddress;
  for (const OutputSpec& o : line.Outputs) {
    if (o.Type == OutputSpec::Kind::IoPort &&
        !platform::posix::DevPortOutput::IsParallelDataRegister(address))
      std::fprintf(stderr,
                   "kivrel %s: the settings' port address 0x%X is not LPT1, LPT2 or LPT3 "
                   "(0x378, 0x278, 0x3BC); the ioport output writes nothing\n",
                   command, address);
  }
}

// The outputs of a run: the terminal line follows the plug-in's state, the network outputs keep
// their identifier in the settings, and an output that fails mid-run ends the run in order.
OutputContext RunOutputs(SettingsFile& settings) {
  OutputContext context;
  context.State = &kivrel::PluginState();
  context.Settings = &settings;
  context.Stop = &g_stop;
  return context;
}

int Fail(const char* command, const std::string& message) {
  std::fprintf(stderr, "kivrel %s: %s\n", command, message.c_str());
  return ExitFailure;
}

int RunAnalyze(const CommandLine& line) {
  if (line.Out == "-" && isatty(STDOUT_FILENO))
    return Fail(
        "analyze",
        "will not write binary frames to a terminal; redirect standard output or give -o FILE");
  AnalyzeSummary summary;
  std::string error;
  if (!AnalyzeFile(line.Input, line.Out, line.FrameMs, &summary, &error))
    return Fail("analyze", error);
  return ExitOk;
}

// The user's settings file: --settings or the default path. Malformed files are refused and left
// alone.
std::unique_ptr<SettingsFile> OpenUserSettings(const CommandLine& line,
                                                            std::string* error) {
  fs::path path =
      line.Settings.empty() ? DefaultSettingsPath() : fs::path(line.Settings);
  if (path.empty()) {
    *error = "no settings file: set HOME or XDG_CONFIG_HOME, or give --settings FILE";
    return nullptr;
  }
  auto reg =
      SettingsFile::Open(path, SettingsFile::Mode::ReadWrite, error);
  if (!reg) *error += " (the file was left as it is)";
  return reg;
}

int RunSimulate(const CommandLine& line) {
  std::string error;
  std::vector<StreamFrame> frames;
  if (!ReadSpectrumStream(line.Spectrum, &frames, &error)) return Fail("simulate", error);
  std::error_code ec;
  if (!fs::exists(line.Settings, ec))
    return Fail("simulate", line.Settings + ": no such settings file");
  auto reg = SettingsFile::Open(line.Settings,
                                             SettingsFile::Mode::ReadOnly, &error);
  if (!reg) return Fail("simulate", error);

  BytesOutput bytes;
  if (!bytes.Open("-", &error)) return Fail("simulate", error);
  LinuxPluginHost host(*reg, bytes);
  host.Init();
  RunVirtualClock(host, frames, line.FrameMs);
  host.SetPortOpen(false);  // only the ticks' bytes: Quit's 0xFF is not part of the record
  host.Quit();
  if (!bytes.Close(&error)) return Fail("simulate", error);
  return ExitOk;
}

struct Playback {
  std::unique_ptr<PulsePlayer> Player;
  std::unique_ptr<SilentClock> Silent;
  AudioClock* Clock = nullptr;
};

// The sound server when there is one (and it is wanted), else silent real time.
Playback StartPlayback(bool noSound, std::unique_ptr<AudioSource> source, double durationMs,
                       const char* command) {
  Playback p;
  if (!noSound) {
    std::string error;
    p.Player = PulsePlayer::Connect(command, &error);
    if (!p.Player)
      std::fprintf(stderr, "kivrel %s: no sound server (%s): playing silently\n", command,
                   error.c_str());
  }
  if (p.Player) {
    p.Player->Start(std::move(source));
    p.Clock = p.Player.get();
  } else {
    p.Silent = std::make_unique<SilentClock>(durationMs);
    p.Silent->Start();
    p.Clock = p.Silent.get();
  }
  return p;
}

// Init, the frames in time with the audio, Quit (0xFF on the port, settings saved).
int PlayFrames(const char* command, SettingsFile& reg, const CommandLine& line,
               const std::vector<StreamFrame>& frames, std::unique_ptr<AudioSource> audio) {
  std::string error;
  auto outputs = OpenOutputs(line.Outputs, RunOutputs(reg), &error);
  if (!outputs) return Fail(command, error);
  CatchStopSignals();
  LinuxPluginHost host(reg, *outputs);
  host.Init();
  WarnAboutPortAddress(command, line, host);
  Playback playback =
      StartPlayback(line.NoSound, std::move(audio), double(frames.size()) * line.FrameMs, command);
  RunRealTime(host, *playback.Clock, frames, line.FrameMs, g_stop);
  if (playback.Player) playback.Player->Stop();
  outputs->BeginQuit();
  host.Quit();
  int rc = ExitOk;
  if (!outputs->Close(&error)) rc = Fail(command, error);
  if (playback.Player && !playback.Player->Error().empty())
    rc = Fail(command, playback.Player->Error());
  if (!reg.LastSaveError().empty())
    rc = Fail(command, "settings not saved: " + reg.LastSaveError());
  return rc;
}

int RunPlay(const CommandLine& line) {
  std::string error;
  auto reg = OpenUserSettings(line, &error);
  if (!reg) return Fail("play", error);
  std::vector<StreamFrame> frames;
  if (!AnalyzeToFrames(line.Input, line.FrameMs, &frames, &error)) return Fail("play", error);
  auto audio = FileAudioSource::Open(line.Input, &error);
  if (!audio) return Fail("play", error);
  return PlayFrames("play", *reg, line, frames, std::move(audio));
}

int RunDemo(const CommandLine& line) {
  std::string error;
  auto reg = SettingsFile::FromText(DemoPresetText(), "demo.reg", &error);
  if (!reg) return Fail("demo", error);
  static const std::vector<float> clip = SynthesizeDemoClip();
  MemoryAudioSource analysis(&clip);
  std::vector<StreamFrame> frames;
  if (!FramesOf(analysis, line.FrameMs, &frames, &error)) return Fail("demo", error);
  std::fprintf(stderr,
               "kivrel demo: %.0f s of synthesized beats and chords with the demo settings "
               "(Ctrl-C ends)\n",
               DemoClipSeconds);
  return PlayFrames("demo", *reg, line, frames, std::make_unique<MemoryAudioSource>(&clip));
}

int RunListen(const CommandLine& line) {
  std::string error;
  auto reg = OpenUserSettings(line, &error);
  if (!reg) return Fail("listen", error);
  auto capture = PulseCapture::Connect(line.Source, line.FrameMs, &error);
  if (!capture) return Fail("listen", "needs a sound server to capture from: " + error);
  auto outputs = OpenOutputs(line.Outputs, RunOutputs(*reg), &error);
  if (!outputs) return Fail("listen", error);
  CatchStopSignals();
  std::fprintf(stderr, "kivrel listen: following what the system plays (Ctrl-C ends)\n");
  LinuxPluginHost host(*reg, *outputs);
  host.Init();
  WarnAboutPortAddress("listen", line, host);
  capture->Start();
  const bool ok = RunLive(host, *capture, g_stop);
  capture->Stop();
  outputs->BeginQuit();
  host.Quit();
  int rc = ExitOk;
  if (!ok) rc = Fail("listen", capture->Error());
  if (!outputs->Close(&error)) rc = Fail("listen", error);
  if (!reg->LastSaveError().empty())
    rc = Fail("listen", "settings not saved: " + reg->LastSaveError());
  return rc;
}

// The engine on silence for a settings file, no audio at all.
int RunWeb(const CommandLine& line) {
  std::string error;
  auto reg = OpenUserSettings(line, &error);
  if (!reg) return Fail("web", error);
  std::unique_ptr<FanoutOutput> outputs = std::make_unique<FanoutOutput>();
  if (!line.Outputs.empty()) {
    outputs = OpenOutputs(line.Outputs, RunOutputs(*reg), &error);
    if (!outputs) return Fail("web", error);
  }
  CatchStopSignals();
  LinuxPluginHost host(*reg, *outputs);
  host.Init();
  WarnAboutPortAddress("web", line, host);
  RunSilence(host, line.FrameMs, g_stop);
  outputs->BeginQuit();
  host.Quit();
  int rc = ExitOk;
  if (!outputs->Close(&error)) rc = Fail("web", error);
  if (!reg->LastSaveError().empty())
    rc = Fail("web", "settings not saved: " + reg->LastSaveError());
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  ParseResult parsed = ParseCommandLine(args);
  if (!parsed.Ok) {
    std::fprintf(stderr, "kivrel: %s\n%s\n", parsed.Error.c_str(), parsed.Usage.c_str());
    return ExitUsage;
  }
  const CommandLine& line = parsed.Line;
  switch (line.Cmd) {
    case Command::Help: std::fputs(HelpText(line.HelpTopic).c_str(), stdout); return ExitOk;
    case Command::Analyze: return RunAnalyze(line);
    case Command::Simulate: return RunSimulate(line);
    case Command::Play: return RunPlay(line);
    case Command::Listen: return RunListen(line);
    case Command::Demo: return RunDemo(line);
    case Command::Web: return RunWeb(line);
  }
  return ExitUsage;
}
