// The Linux runner of the lamp engine: `kivrel play | listen | analyze | simulate | demo |
// settings | test-lamps | sources`.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <thread>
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
#include "presets.h"
#include "session.h"
#include "settings_command.h"
#include "settings_file.h"
#include "sound_devices.h"
#include "spectrum_stream.h"
#include "test_lamps.h"
#include "web_page.h"
#include "tune.h"
#include "settings_names.h"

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
OutputContext RunOutputs(SettingsFile& settings, ViewKind view = ViewKind::Auto) {
  OutputContext context;
  context.View = view;
  context.State = &kivrel::PluginState();
  context.Settings = &settings;
  context.Stop = &g_stop;
  return context;
}

// The run's silence gate: the settings file's, unless the command line says otherwise (checked
// when it was parsed).
void StartSilenceGate(LinuxPluginHost& host, SettingsFile& settings, const CommandLine& line) {
  SilenceGateSettings gate = ReadSilenceGate(settings);
  std::string error;
  if (!line.SilenceGate.empty()) ApplySilenceGateOption(line.SilenceGate, &gate, &error);
  host.SetSilenceGate(gate);
}

int Fail(const char* command, const std::string& message) {
  std::fprintf(stderr, "kivrel %s: %s\n", command, message.c_str());
  return ExitFailure;
}

// The settings page when --web was given: wired into the host before Init (its controls run on
// the page's backend), serving once Init is done.
std::unique_ptr<WebPage> PrepareWebPage(const CommandLine& line, SettingsFile& reg,
                                        LinuxPluginHost& host) {
  if (!line.Web) return nullptr;
  WebPageOptions options;
  options.At = line.WebAt;
  options.SavesSettings = !reg.Path().empty();
  options.Stop = &g_stop;
  auto page = std::make_unique<WebPage>(options, reg);
  host.SetBackendMaker([p = page.get()] { return p->MakeBackend(); });
  return page;
}

// Serves the page once Init is done; when it cannot, the run ends here (Quit, outputs closed).
bool StartWebPage(const char* command, WebPage* page, LinuxPluginHost& host, FanoutOutput& outputs,
                  std::string* error) {
  if (page == nullptr) return true;
  if (!page->Start(error)) {
    host.Quit();
    std::string ignored;
    outputs.Close(&ignored);
    return false;
  }
  std::fprintf(stderr, "kivrel %s: settings page at %s%s\n", command, page->Address().c_str(),
               page->Token().empty() ? "" : " (the token in it is needed once per browser)");
  return true;
}

int RunAnalyze(const CommandLine& line) {
  if (line.Out == "-" && isatty(STDOUT_FILENO))
    return Fail(
        "analyze",
        "will not write binary frames to a terminal; redirect standard output or give -o FILE");
  AnalyzeSummary summary;
  std::string error;
  // Progress only where someone watches: a line redrawn in place on a terminal.
  const bool showProgress = isatty(STDERR_FILENO) != 0;
  auto lastShown = std::chrono::steady_clock::time_point{};
  bool shown = false;
  const auto started = std::chrono::steady_clock::now();
  AnalyzeProgress progress = [&](double done, double total) {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastShown < std::chrono::milliseconds(100)) return;
    lastShown = now;
    shown = true;
    std::fprintf(stderr, "\rkivrel analyze: %.0f of %.0f s of audio (%.0f %%)\x1b[K", done, total,
                 total > 0 ? 100.0 * done / total : 100.0);
    std::fflush(stderr);
  };
  CatchStopSignals();  // Ctrl-C leaves an existing output as it was, with no temporary file
  const bool ok = AnalyzeFile(line.Input, line.Out, line.FrameMs, &summary, &error,
                              showProgress ? progress : AnalyzeProgress{}, 0, &g_stop);
  if (shown) std::fputs("\r\x1b[K", stderr);
  if (!ok) return Fail("analyze", error);
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::fprintf(stderr,
               "kivrel analyze: %llu frames, %.1f s of audio in %.2f s (%.0f x real time)\n",
               static_cast<unsigned long long>(summary.Frames), summary.AudioSeconds, took,
               took > 0 ? summary.AudioSeconds / took : 0.0);
  return ExitOk;
}

// The settings of a run: a bundled preset in memory (--preset: no file is read or written), or
// the user's file (--settings or the default path), created from the starter preset on first
// use. Malformed files are refused and left alone.
std::unique_ptr<SettingsFile> OpenRunSettings(const char* command, const CommandLine& line,
                                              std::string* error) {
  if (!line.Preset.empty()) return LoadPreset(line.Preset, error);
  const fs::path path = UserSettingsPath(line, error);
  if (path.empty()) return nullptr;
  bool created = false;
  auto reg = OpenOrCreateUserSettings(path, &created, error);
  if (reg && created)
    std::fprintf(stderr,
                 "kivrel %s: created %s with the starter preset (kivrel settings show lists "
                 "its values)\n",
                 command, path.c_str());
  return reg;
}

// The run's last line: how long it ran and what the lamps are left showing (Quit leaves 0xFF
// on the port: dark lamps when they are wired for inversion, lit otherwise).
void PrintEnd(const char* command, double seconds, const LinuxPluginHost& host) {
  const bool inverted = host.State().EffectInversion;
  std::fprintf(stderr, "kivrel %s: done: %.0f s, %s\n", command, seconds,
               inverted ? "lamps off" : "0xFF on the port (lamps lit unless wired for inversion)");
}

int RunSimulate(const CommandLine& line) {
  std::string error;
  std::vector<StreamFrame> frames;
  if (!ReadSpectrumStream(line.Spectrum, &frames, &error)) return Fail("simulate", error);
  std::error_code ec;
  if (!fs::exists(line.Settings, ec))
    return Fail("simulate", line.Settings + ": no such settings file");
  auto reg = SettingsFile::Open(line.Settings, SettingsFile::Mode::ReadOnly, &error);
  if (!reg) return Fail("simulate", error);

  BytesOutput bytes;
  if (!bytes.Open("-", &error)) return Fail("simulate", error);
  LinuxPluginHost host(*reg, bytes);
  host.Init();
  StartSilenceGate(host, *reg, line);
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
Playback StartPlayback(bool noSound, const std::string& sink, std::unique_ptr<AudioSource> source,
                       double durationMs, const char* command) {
  Playback p;
  if (!noSound) {
    std::string error;
    p.Player = PulsePlayer::Connect(command, &error, sink);
    if (!p.Player)
      std::fprintf(stderr, "kivrel %s: %s; playing silently\n", command,
                   sink.empty() ? NoSoundServerHint(error).c_str() : error.c_str());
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
  if (!OutputsSpare(line.Outputs, {{reg.Path(), "the settings file"}, {line.Input, "the input"}},
                    &error))
    return Fail(command, error);
  auto outputs = OpenOutputs(line.Outputs, RunOutputs(reg, line.View), &error);
  if (!outputs) return Fail(command, error);
  CatchStopSignals();
  LinuxPluginHost host(reg, *outputs);
  auto page = PrepareWebPage(line, reg, host);
  host.Init();
  StartSilenceGate(host, reg, line);
  if (!StartWebPage(command, page.get(), host, *outputs, &error)) return Fail(command, error);
  WarnAboutPortAddress(command, line, host);
  const double durationMs = double(frames.size()) * line.FrameMs;
  Playback playback = StartPlayback(line.NoSound, line.Sink, std::move(audio), durationMs, command);
  RunRealTime(host, *playback.Clock, frames, line.FrameMs, g_stop, line.OffsetMs);
  const double heardMs = std::min(playback.Clock->HeardMs(), durationMs);
  if (playback.Player) playback.Player->Stop();
  if (page) page->Stop();
  outputs->BeginQuit();
  host.Quit();
  outputs->Finish();
  PrintEnd(command, heardMs / 1000.0, host);
  int rc = ExitOk;
  if (!outputs->Close(&error)) rc = Fail(command, error);
  if (playback.Player && !playback.Player->Error().empty())
    rc = Fail(command, playback.Player->Error());
  if (!reg.LastSaveError().empty())
    rc = Fail(command, "settings not saved: " + reg.LastSaveError());
  return rc;
}

// A sink named on the command line must exist: a typo is an error, not a silent run.
bool CheckSink(const CommandLine& line, std::string* error) {
  if (line.Sink.empty() || line.NoSound) return true;
  if (PulsePlayer::Connect("kivrel", error, line.Sink)) return true;
  SoundDevices devices;
  std::string why;
  if (!ListSoundDevices(&devices, &why))
    *error = why;
  else
    *error = "--sink " + *error + " (kivrel sources lists the outputs)";
  return false;
}

int RunPlay(const CommandLine& line) {
  std::string error;
  if (!CheckSink(line, &error)) return Fail("play", error);
  auto reg = OpenRunSettings("play", line, &error);
  if (!reg) return Fail("play", error);
  std::vector<StreamFrame> frames;
  if (!AnalyzeToFrames(line.Input, line.FrameMs, &frames, &error)) return Fail("play", error);
  auto audio = FileAudioSource::Open(line.Input, &error);
  if (!audio) return Fail("play", error);
  return PlayFrames("play", *reg, line, frames, std::move(audio));
}

int RunDemo(const CommandLine& line) {
  std::string error;
  if (!CheckSink(line, &error)) return Fail("demo", error);
  auto reg = line.Preset.empty() ? SettingsFile::FromText(DemoPresetText(), "demo.reg", &error)
                                 : LoadPreset(line.Preset, &error);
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
  auto reg = OpenRunSettings("listen", line, &error);
  if (!reg) return Fail("listen", error);
  auto capture = PulseCapture::Connect(line.Source, line.FrameMs, &error);
  if (!capture) {
    SoundDevices devices;
    std::string why;
    if (!ListSoundDevices(&devices, &why)) return Fail("listen", why);
    return Fail("listen", error + " (kivrel sources lists the capture sources)");
  }
  if (!OutputsSpare(line.Outputs, {{reg->Path(), "the settings file"}}, &error))
    return Fail("listen", error);
  auto outputs = OpenOutputs(line.Outputs, RunOutputs(*reg, line.View), &error);
  if (!outputs) return Fail("listen", error);
  CatchStopSignals();
  std::fprintf(stderr, "kivrel listen: following what the system plays (Ctrl-C ends)\n");
  LinuxPluginHost host(*reg, *outputs);
  auto page = PrepareWebPage(line, *reg, host);
  host.Init();
  StartSilenceGate(host, *reg, line);
  if (!StartWebPage("listen", page.get(), host, *outputs, &error)) return Fail("listen", error);
  WarnAboutPortAddress("listen", line, host);
  const auto started = std::chrono::steady_clock::now();
  capture->Start();
  const bool ok = RunLive(host, *capture, g_stop, line.OffsetMs);
  capture->Stop();
  if (page) page->Stop();
  outputs->BeginQuit();
  host.Quit();
  outputs->Finish();
  PrintEnd("listen",
           std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), host);
  int rc = ExitOk;
  if (!ok) rc = Fail("listen", capture->Error());
  if (!outputs->Close(&error)) rc = Fail("listen", error);
  if (!reg->LastSaveError().empty())
    rc = Fail("listen", "settings not saved: " + reg->LastSaveError());
  return rc;
}

// The settings page for a settings file, the engine on silence (no audio at all).
int RunWeb(const CommandLine& line) {
  std::string error;
  auto reg = OpenRunSettings("web", line, &error);
  if (!reg) return Fail("web", error);
  std::unique_ptr<FanoutOutput> outputs = std::make_unique<FanoutOutput>();
  if (!line.Outputs.empty()) {
    if (!OutputsSpare(line.Outputs, {{reg->Path(), "the settings file"}}, &error))
      return Fail("web", error);
    outputs = OpenOutputs(line.Outputs, RunOutputs(*reg), &error);
    if (!outputs) return Fail("web", error);
  }
  CatchStopSignals();
  LinuxPluginHost host(*reg, *outputs);
  auto page = PrepareWebPage(line, *reg, host);
  host.Init();
  StartSilenceGate(host, *reg, line);
  if (!StartWebPage("web", page.get(), host, *outputs, &error)) return Fail("web", error);
  std::fprintf(stderr,
               "kivrel web: the engine runs on silence; every change is saved to %s "
               "(Ctrl-C ends)\n",
               reg->Path().c_str());
  WarnAboutPortAddress("web", line, host);
  RunSilence(host, line.FrameMs, g_stop);
  page->Stop();
  outputs->BeginQuit();
  host.Quit();
  int rc = ExitOk;
  if (!outputs->Close(&error)) rc = Fail("web", error);
  if (!reg->LastSaveError().empty())
    rc = Fail("web", "settings not saved: " + reg->LastSaveError());
  return rc;
}

// Tunes the bands to the recordings; the settings file changes only with --write.
int RunTune(const CommandLine& line) {
  std::string error;
  const fs::path path = UserSettingsPath(line, &error);
  std::error_code ec;
  const bool exists = !path.empty() && fs::exists(path, ec);
  std::unique_ptr<SettingsFile> reg;
  if (line.Write) {
    reg = OpenRunSettings("tune", line, &error);
  } else if (exists) {
    reg = SettingsFile::Open(path, SettingsFile::Mode::ReadOnly, &error);
  } else if (!line.Settings.empty()) {
    return Fail("tune", line.Settings + ": no such settings file");
  } else {
    reg = LoadPreset(StarterPreset, &error);  // what a first run would start from
  }
  if (!reg) return Fail("tune", error);

  const auto started = std::chrono::steady_clock::now();
  std::vector<StreamFrame> frames;
  for (const std::string& song : line.Songs) {
    std::vector<StreamFrame> part;
    if (!AnalyzeToFrames(song, line.FrameMs, &part, &error)) return Fail("tune", error);
    frames.insert(frames.end(), part.begin(), part.end());
  }
  TuneOptions options;
  options.LitMinPercent = line.LitMinPercent;
  options.LitMaxPercent = line.LitMaxPercent;
  options.FrameMs = line.FrameMs;
  TuneResult result;
  if (!TuneBands(*reg, frames, options, &result, &error)) return Fail("tune", error);
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::fputs(FormatTuneReport(result, options).c_str(), stdout);
  std::fflush(stdout);
  if (!line.Write) {
    std::fprintf(stderr, "kivrel tune: tuned in %.1f s; nothing written (--write keeps it in %s)\n",
                 took, path.empty() ? "the settings file" : path.c_str());
    return ExitOk;
  }
  NamedSettings named(*reg);
  if (!named.Set(result.Assignments, &error)) return Fail("tune", error + "; nothing was changed");
  if (reg->Dirty() && !reg->Save(&error)) return Fail("tune", "not saved: " + error);
  if (!reg->LastSaveError().empty()) return Fail("tune", "not saved: " + reg->LastSaveError());
  std::fprintf(stderr, "kivrel tune: tuned in %.1f s; wrote the bands to %s\n", took,
               reg->Path().c_str());
  return ExitOk;
}

int RunTestLamps(const CommandLine& line) {
  std::string error;
  // Inversion and the port address as a run would use them; the file is never written.
  const fs::path path = UserSettingsPath(line, &error);
  bool inverted = false;
  uint16_t address = 0x378;
  std::error_code ec;
  if (!path.empty() && fs::exists(path, ec)) {
    auto reg = SettingsFile::Open(path, SettingsFile::Mode::ReadOnly, &error);
    if (!reg) return Fail("test-lamps", error);
    auto key = reg->OpenKey("\\KivrelByTorvan", false);
    if (key) {
      inverted = key->ReadDword("EffectInversion").value_or(0) != 0;
      address = static_cast<uint16_t>(key->ReadDword("Data").value_or(0x378));
    }
  } else if (!line.Settings.empty()) {
    return Fail("test-lamps", line.Settings + ": no such settings file");
  } else {
    // No settings yet: the starter preset's choice, which a first run will write.
    auto reg = LoadPreset(StarterPreset, &error);
    auto key = reg ? reg->OpenKey("\\KivrelByTorvan", false) : nullptr;
    if (key) inverted = key->ReadDword("EffectInversion").value_or(0) != 0;
  }
  OutputContext context;
  context.View = ViewKind::None;
  context.Stop = &g_stop;  // a board unplugged mid-test ends it like Ctrl-C, with its message
  auto outputs = OpenOutputs(line.Outputs, context, &error);
  if (!outputs) return Fail("test-lamps", error);
  CatchStopSignals();
  std::fprintf(stdout, "kivrel test-lamps: %d ms a step%s (Ctrl-C ends)\n", line.StepMs,
               inverted ? ", inversion on: a lit lamp gets a low pin" : "");
  const bool completed = RunLampTest(*outputs, address, inverted, stdout, LocaleIsUtf8(), [&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(line.StepMs);
    while (std::chrono::steady_clock::now() < until) {
      if (g_stop.load()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return !g_stop.load();
  });
  (void)completed;
  if (!outputs->Close(&error)) return Fail("test-lamps", error);
  return ExitOk;
}

int RunSources() {
  SoundDevices devices;
  std::string error;
  if (!ListSoundDevices(&devices, &error)) return Fail("sources", error);
  std::fputs(FormatSoundDevices(devices).c_str(), stdout);
  return ExitOk;
}

int Run(const std::vector<std::string>& args) {
  ParseResult parsed = ParseCommandLine(args);
  if (!parsed.Ok) {
    std::fprintf(stderr, "kivrel: %s\n%s\n", parsed.Error.c_str(), parsed.Usage.c_str());
    return ExitUsage;
  }
  const CommandLine& line = parsed.Line;
  switch (line.Cmd) {
    case Command::Help: std::fputs(HelpText(line.HelpTopic).c_str(), stdout); return ExitOk;
    case Command::Version:
      std::printf("kivrel %.*s\n", static_cast<int>(VersionNumber().size()),
                  VersionNumber().data());
      return ExitOk;
    case Command::Settings: return RunSettingsCommand(line, stdout, stderr);
    case Command::TestLamps: return RunTestLamps(line);
    case Command::Sources: return RunSources();
    case Command::Analyze: return RunAnalyze(line);
    case Command::Simulate: return RunSimulate(line);
    case Command::Play: return RunPlay(line);
    case Command::Listen: return RunListen(line);
    case Command::Demo: return RunDemo(line);
    case Command::Web: return RunWeb(line);
    case Command::Tune: return RunTune(line);
  }
  return ExitUsage;
}

// The last resort: what no command expected (memory exhausted, a library's exception, one on
// another thread) ends the program with a message and the failure status, never an abort.
[[noreturn]] void OnTerminate() {
  std::fputs("kivrel: internal error: the program stopped unexpectedly\n", stderr);
  std::_Exit(ExitFailure);
}

}  // namespace

int main(int argc, char** argv) {
  std::set_terminate(OnTerminate);
  try {
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::bad_alloc&) {
    std::fputs("kivrel: out of memory\n", stderr);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kivrel: internal error: %s\n", e.what());
  } catch (...) {
    std::fputs("kivrel: internal error\n", stderr);
  }
  return ExitFailure;
}
