/*
 * Turns a list of output specs into one FanoutOutput that passes every port byte to each output in
 * order. OpenOutputs chooses the view, opens each device or network universe, adds relay
 * protection where asked, and returns null with a message at the first failure. Network, GPIO and
 * serial outputs also get a callback that sets the caller's stop flag when they fail later.
 * OutputsSpare belongs before OpenOutputs, because opening a byte file empties it. At the end,
 * Close closes all outputs and reports the first error.
 */
#include "outputs.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "component_id.h"
#include "output_artnet.h"
#include "output_gpio.h"
#include "output_sacn.h"
#include "output_serial.h"
#include "file_replacement.h"
#include "live_view.h"
#include "platform/posix/dev_port_output.h"
#include "platform/posix/ppdev_port_output.h"
#include "relay_protection.h"

namespace kivrel::host {

// The first variable that is set and not empty decides, in the order the C library uses for the
// character type. With LC_ALL=C and LANG=en_US.UTF-8 the answer is false, as LANG is never
// reached.
bool LocaleIsUtf8() {
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(var);
    if (v != nullptr && *v != '\0') {
      std::string s(v);
      std::transform(s.begin(), s.end(), s.begin(),
                     [](unsigned char c) { return std::tolower(c); });
      return s.find("utf-8") != std::string::npos || s.find("utf8") != std::string::npos;
    }
  }
  return false;
}

namespace {

constexpr int BarWidth = 25;

}  // namespace

TerminalOutput::TerminalOutput(const EngineState* state, std::FILE* out,
                               std::chrono::milliseconds minInterval)
    : state_(state), out_(out), minInterval_(minInterval), utf8_(LocaleIsUtf8()) {}

TerminalOutput::~TerminalOutput() { Finish(); }

// Every line takes the same number of columns, whatever the lamps or level, so a redraw after "\r"
// covers the previous one completely. With EffectInversion the lamps show the complement of the
// byte, while the hex value at the end stays the byte as written.
std::string TerminalOutput::Line(uint8_t portByte) const {
  const uint8_t lamps =
      state_ != nullptr && state_->EffectInversion ? uint8_t(~portByte) : portByte;
  std::string line = "  ";
  for (int k = 1; k <= LampCount; ++k) {
    // Lamp 1 is the top bit: k = 1 shifts by 7, k = 8 by 0.
    const bool lit = (lamps >> (8 - k)) & 1;
    line += utf8_ ? (lit ? "\u25CF" : "\u00B7") : (lit ? "O" : ".");
    line += ' ';
  }
  int level = 0;
  if (state_ != nullptr) {
    // Starts at 0, so negative amplitudes never count and the bar is empty in silence.
    int32_t loudest = 0;
    for (int32_t a : state_->Amplitude) loudest = std::max(loudest, a);
    // The clamp keeps the bar within its 25 cells. The division rounds down: half of FullScale
    // fills 12 cells, and only FullScale itself fills all 25.
    level = std::clamp(loudest, 0, FullScale) * BarWidth / FullScale;
  }
  line += " [";
  for (int i = 0; i < BarWidth; ++i) line += i < level ? (utf8_ ? "\u2588" : "#") : " ";
  char hex[16];
  std::snprintf(hex, sizeof hex, "]  0x%02X", portByte);
  line += hex;
  return line;
}

void TerminalOutput::WriteByte(uint16_t, uint8_t value) {
  // Recorded before the interval check, so a byte that comes too soon to be drawn is still the one
  // Finish shows.
  last_ = value;
  any_ = true;
  finished_ = false;
  const auto now = std::chrono::steady_clock::now();
  if (now - lastDraw_ < minInterval_) return;
  lastDraw_ = now;
  std::fprintf(out_, "\r%s", Line(value).c_str());
  std::fflush(out_);
}

void TerminalOutput::Finish() {
  // Prints nothing when no byte ever came or the last line is already finished, so calling it from
  // EndView, Close and the destructor gives one closing line. A later WriteByte clears finished_
  // and makes a new closing line possible.
  if (!any_ || finished_) return;
  std::fprintf(out_, "\r%s\n", Line(last_).c_str());
  std::fflush(out_);
  finished_ = true;
}

BytesOutput::~BytesOutput() {
  std::string ignored;
  Close(&ignored);
}

bool BytesOutput::Open(const std::string& path, std::string* error) {
  path_ = path;
  // Standard output is borrowed: isStdout_ makes Close flush it without closing it.
  if (path == "-") {
    file_ = stdout;
    isStdout_ = true;
    return true;
  }
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    *error = path + ": cannot be written: " + std::strerror(errno);
    return false;
  }
  return true;
}

void BytesOutput::WriteByte(uint16_t, uint8_t value) {
  if (file_ == nullptr) return;
  // A value of 0xFF is no false alarm: fputc returns it as 255, while EOF is negative. failed_
  // stays set, so an early error still shows up in Close.
  if (std::fputc(value, file_) == EOF) failed_ = true;
  if (live_) {
    const auto now = std::chrono::steady_clock::now();
    // Lets a reader of a pipe or file follow along without a flush for every byte. The check runs
    // only when a byte arrives, so the last bytes before a pause may stay buffered until the next
    // byte or Close.
    if (now - lastFlush_ >= std::chrono::milliseconds(10)) {
      if (std::fflush(file_) != 0) failed_ = true;
      lastFlush_ = now;
    }
  }
}

bool BytesOutput::Close(std::string* error) {
  if (file_ == nullptr) return !failed_;
  bool ok = std::fflush(file_) == 0 && !failed_;
  // fclose stands before `&& ok` so that the file is closed even when the flush failed; its own
  // result counts too, since it can report a late write error.
  if (!isStdout_) ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (!ok) *error = (isStdout_ ? std::string("standard output") : path_) + ": write error";
  return ok;
}

namespace {

// The terminal, byte files and parallel ports: bytes passed as they are, Quit's 0xFF included.
class PassThroughOutput : public LampOutput {
 public:
  explicit PassThroughOutput(std::unique_ptr<platform::PortOutput> output)
      : output_(std::move(output)) {}
  void WriteByte(uint16_t address, uint8_t value) override { output_->WriteByte(address, value); }
  // Finishes the terminal line or live view without closing the output. For other kinds both casts
  // give null and nothing happens.
  void EndView() override {
    if (auto* t = dynamic_cast<TerminalOutput*>(output_.get())) t->Finish();
    if (auto* v = dynamic_cast<LiveView*>(output_.get())) v->Finish();
  }
  bool Close(std::string* error) override {
    // Success is judged by the message alone: each kind of output leaves its error text here, and
    // an empty text means that all went well. For the two port kinds the write error is fetched
    // before the port is closed.
    std::string message;
    platform::PortOutput* o = output_.get();
    if (auto* t = dynamic_cast<TerminalOutput*>(o)) t->Finish();
    if (auto* v = dynamic_cast<LiveView*>(o)) v->Finish();
    if (auto* b = dynamic_cast<BytesOutput*>(o)) b->Close(&message);
    if (auto* p = dynamic_cast<platform::posix::PpdevPortOutput*>(o)) {
      message = p->WriteError();
      p->Close();
    }
    if (auto* d = dynamic_cast<platform::posix::DevPortOutput*>(o)) {
      message = d->WriteError();
      d->Close();
    }
    if (message.empty()) return true;
    *error = message;
    return false;
  }

 private:
  std::unique_ptr<platform::PortOutput> output_;
};

// The names match the prefixes used on the command line, so an error message points to the option
// the user typed.
std::string KindName(OutputSpec::Kind kind) {
  switch (kind) {
    case OutputSpec::Kind::Terminal: return "terminal";
    case OutputSpec::Kind::Ppdev: return "ppdev";
    case OutputSpec::Kind::IoPort: return "ioport";
    case OutputSpec::Kind::Bytes: return "bytes";
    case OutputSpec::Kind::Sacn: return "sacn";
    case OutputSpec::Kind::ArtNet: return "artnet";
    case OutputSpec::Kind::Gpio: return "gpio";
    case OutputSpec::Kind::Serial: return "serial";
  }
  return "output";
}

// Outputs to one universe at one destination share its stream.
bool SameUniverse(const OutputSpec& a, const OutputSpec& b) {
  // Channel and levels are left out because they may differ between outputs in one universe.
  // Priority and source name are left out too, so that universeOf can find the clash and report it
  // instead of opening a second stream.
  return a.Type == b.Type && a.Path == b.Path && a.Universe == b.Universe && a.Port == b.Port &&
         a.Interface == b.Interface;
}

DmxPatch PatchOf(const OutputSpec& spec) {
  return {spec.Channel, static_cast<uint8_t>(spec.OffLevel), static_cast<uint8_t>(spec.OnLevel)};
}

// The view redraws at the plug-in's display rate: the graph period it keeps as "Timer" (15 ms
// at first run), but not faster than a terminal shows smoothly.
std::chrono::milliseconds ViewPeriod(platform::Registry* settings) {
  // The clamp has the last word: the default or a stored 15 becomes 20 ms, 5000 becomes 1000 ms,
  // and a stored value too large for int turns negative and ends at 20 ms.
  int period = 15;
  if (settings != nullptr)
    if (auto key = settings->OpenKey("\\KivrelByTorvan", false))
      if (auto stored = key->ReadDword("Timer")) period = static_cast<int>(*stored);
  return std::chrono::milliseconds(std::clamp(period, 20, 1000));
}

}  // namespace

std::unique_ptr<LampOutput> AsLampOutput(std::unique_ptr<platform::PortOutput> output) {
  return std::make_unique<PassThroughOutput>(std::move(output));
}

// Plain port outputs are wrapped first, so the list holds only LampOutput objects and the loops
// below need no special cases.
void FanoutOutput::Add(std::unique_ptr<platform::PortOutput> output) {
  outputs_.push_back(AsLampOutput(std::move(output)));
}

void FanoutOutput::Add(std::unique_ptr<LampOutput> output) {
  outputs_.push_back(std::move(output));
}

void FanoutOutput::WriteByte(uint16_t address, uint8_t value) {
  for (auto& o : outputs_) o->WriteByte(address, value);
}

void FanoutOutput::BeginQuit() {
  for (auto& o : outputs_) o->BeginQuit();
}

bool FanoutOutput::Close(std::string* error) {
  // Only the first call closes anything or reports an error; later calls return true.
  if (closed_) return true;
  closed_ = true;
  bool ok = true;
  for (auto& o : outputs_) {
    std::string message;
    // Close is called before `ok` is tested, so every output is closed even after one has failed,
    // and only the first failure's message is kept.
    if (!o->Close(&message) && ok) {
      *error = message.empty() ? std::string("an output failed") : message;
      ok = false;
    }
  }
  return ok;
}

void FanoutOutput::Finish() {
  for (auto& o : outputs_) o->EndView();
}

bool OutputsSpare(const std::vector<OutputSpec>& specs, const std::vector<SparedFile>& spared,
                  std::string* error) {
  for (const OutputSpec& spec : specs) {
    // Only byte files are checked, since they are opened with "wb", which truncates an existing
    // file. Standard output has no path to compare.
    if (spec.Type != OutputSpec::Kind::Bytes || spec.Path == "-") continue;
    for (const SparedFile& file : spared) {
      if (file.Path.empty() || !SameFile(spec.Path, file.Path)) continue;
      *error = "bytes:" + spec.Path + " is " + file.What + "; give the bytes another file";
      return false;
    }
  }
  return true;
}

std::unique_ptr<FanoutOutput> OpenOutputs(const std::vector<OutputSpec>& specs,
                                          const EngineState* state, std::string* error,
                                          ViewKind view) {
  OutputContext context;
  context.State = state;
  context.View = view;
  return OpenOutputs(specs, context, error);
}

std::unique_ptr<FanoutOutput> OpenOutputs(const std::vector<OutputSpec>& specs,
                                          const OutputContext& context, std::string* error) {
  auto fanout = std::make_unique<FanoutOutput>();
  // The terminal view comes first, once: when no output is given, when `terminal` is, or when a
  // view is asked for; never with --view none.
  std::vector<OutputSpec> wanted;
  // A `terminal` spec never goes into `wanted` directly; it only sets this flag and replaces
  // terminalSpec. Several of them therefore still open one view, with the options of the last.
  bool terminal =
      specs.empty() || context.View == ViewKind::Spectrum || context.View == ViewKind::Lamps;
  OutputSpec terminalSpec;  // keeps the options of a `terminal` given (relay protection)
  for (const OutputSpec& spec : specs) {
    if (spec.Type == OutputSpec::Kind::Terminal) {
      terminal = true;
      terminalSpec = spec;
    } else {
      wanted.push_back(spec);
    }
  }
  // With ViewKind::None even a `terminal` spec is dropped, and with no other output the fan-out is
  // empty and simply discards bytes.
  if (terminal && context.View != ViewKind::None) wanted.insert(wanted.begin(), terminalSpec);
  std::atomic<bool>* stop = context.Stop;
  // Captures the pointer by value, so the callback does not depend on this function's locals, but
  // the flag itself must outlive the outputs. It may run on a worker thread, which is why the flag
  // is atomic.
  auto onFailure = [stop] {
    if (stop != nullptr) stop->store(true);
  };
  // The component identifier is fetched at the first sacn: output and then reused, so all sACN
  // universes opened here name the same source, and runs without sACN never ask for it.
  bool haveCid = false;
  ComponentId cid{};
  // The universes opened so far, with the output options that opened each.
  std::vector<std::pair<const OutputSpec*, std::shared_ptr<DmxUniverse>>> universes;
  // Returns the universe already open for this destination or opens a new one; null means that
  // *error is set. For two outputs to sacn: universe 1 on channels 1 and 9, the second call finds
  // the first one's universe, and both then add their own patch to it.
  auto universeOf = [&](const OutputSpec& spec) -> std::shared_ptr<DmxUniverse> {
    for (auto& [first, universe] : universes) {
      if (!SameUniverse(*first, spec)) continue;
      if (first->Priority != spec.Priority || first->SourceName != spec.SourceName) {
        *error = KindName(spec.Type) + ": the outputs to universe " +
                 std::to_string(spec.Universe) +
                 " share one stream, so they need the same priority and name";
        return nullptr;
      }
      return universe;
    }
    std::shared_ptr<DmxUniverse> universe;
    if (spec.Type == OutputSpec::Kind::Sacn) {
      if (!haveCid) {
        cid = ProgramComponentId(context.Settings);
        haveCid = true;
      }
      universe = OpenSacnUniverse(spec, cid, onFailure, error);
    } else {
      universe = OpenArtNetUniverse(spec, onFailure, error);
    }
    // Keeps a pointer into `wanted`, which must therefore not change once the loop below has
    // begun. A failed open is not remembered.
    if (universe) universes.push_back({&spec, universe});
    return universe;
  };
  // A null return from inside the loop destroys the fan-out, and with it the outputs already
  // opened.
  for (const OutputSpec& spec : wanted) {
    std::unique_ptr<LampOutput> out;
    switch (spec.Type) {
      case OutputSpec::Kind::Terminal: {
        // The spectrum view where it fits (a terminal of 40 columns or more), else the line.
        const bool spectrum = context.View == ViewKind::Spectrum ||
                              (context.View == ViewKind::Auto && ::isatty(STDOUT_FILENO) &&
                               TerminalSizeOf(stdout).Columns >= LiveViewMinWidth);
        // Asking for the spectrum forces it even when standard output is no terminal; only the
        // automatic choice checks for a terminal and its width.
        if (spectrum)
          out = AsLampOutput(
              std::make_unique<LiveView>(context.State, stdout, ViewPeriod(context.Settings)));
        else
          out = AsLampOutput(std::make_unique<TerminalOutput>(context.State, stdout));
        break;
      }
      case OutputSpec::Kind::Bytes: {
        auto b = std::make_unique<BytesOutput>(/*live=*/true);
        if (!b->Open(spec.Path, error)) return nullptr;
        out = AsLampOutput(std::move(b));
        break;
      }
      case OutputSpec::Kind::Ppdev: {
        auto p = std::make_unique<platform::posix::PpdevPortOutput>();
        if (!p->Open(spec.Path, error)) return nullptr;
        out = AsLampOutput(std::move(p));
        break;
      }
      case OutputSpec::Kind::IoPort: {
        auto d = std::make_unique<platform::posix::DevPortOutput>();
        if (!d->Open(error)) return nullptr;
        out = AsLampOutput(std::move(d));
        break;
      }
      case OutputSpec::Kind::Sacn:
      case OutputSpec::Kind::ArtNet: {
        auto universe = universeOf(spec);
        if (!universe) return nullptr;
        // The index ties this output to its own channels and levels in the shared universe. A
        // negative one means that the universe already has MaxPatches outputs.
        const int index = universe->AddPatch(PatchOf(spec));
        if (index < 0) {
          *error = universe->Name() + ": at most " + std::to_string(DmxUniverse::MaxPatches) +
                   " outputs share a universe";
          return nullptr;
        }
        out = std::make_unique<NetworkDmxOutput>(universe, index);
        break;
      }
      case OutputSpec::Kind::Gpio: {
        auto g = std::make_unique<GpioOutput>(MakeChipLines(), onFailure);
        if (!g->Open(spec, error)) return nullptr;
        out = std::move(g);
        break;
      }
      case OutputSpec::Kind::Serial: {
        auto s = std::make_unique<SerialRelayOutput>(onFailure);
        if (!s->Open(spec, error)) return nullptr;
        out = std::move(s);
        break;
      }
    }
    // The protection wraps the finished output from outside, so each output has its own stage and
    // limits, even when several share a universe. With all limits at zero no wrapper is added.
    if (spec.Protection.Active())
      out = std::make_unique<ProtectedOutput>(spec.Protection, std::move(out));
    fanout->Add(std::move(out));
  }
  return fanout;
}

}  // namespace kivrel::host
