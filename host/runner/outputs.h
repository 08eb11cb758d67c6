#pragma once
// Where the engine's port writes go on Linux: the terminal, a parallel port (ppdev or
// /dev/port), a byte file, DMX over the network (sACN, Art-Net), GPIO lines, a USB relay board;
// several at once through a fan-out. All are platform::PortOutput, the same interface the
// plug-in writes its port through.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "command_line.h"
#include "engine_state.h"
#include "platform/port_output.h"
#include "platform/registry.h"

namespace kivrel::host {

// An output as the runner drives it: bytes while the engine runs, a word when Quit begins, and
// an end that reports what went wrong since it opened.
class LampOutput : public platform::PortOutput {
 public:
  // The writes that follow are the Quit's. Outputs that put their lamps off at the end ignore
  // them; the others pass the Quit byte on, as a parallel port gets it.
  virtual void BeginQuit() {}
  // Ends what the output shows on the terminal (the live view), so a closing message can
  // follow it; the output itself stays open.
  virtual void EndView() {}
  // Ends the output (lamps off where the output does that, devices released); false with the
  // first problem met since opening.
  virtual bool Close(std::string* error) = 0;
};

// True when the locale's character set is UTF-8 (LC_ALL, LC_CTYPE or LANG says so): the
// terminal then gets dots and blocks, otherwise plain ASCII.
bool LocaleIsUtf8();

// The eight lamps as one live line, redrawn at most every `minInterval` (a tick per millisecond
// would flood the terminal): lamp 1 on the left, as the plug-in's indicators show them, that is
// before inversion, so the line shows what lamps wired for the chosen inversion show; then a level
// bar of the spectrum (the loudest amplitude of the frame) and the byte on the port in hex.
class TerminalOutput : public platform::PortOutput {
 public:
  TerminalOutput(const EngineState* state, std::FILE* out,
                 std::chrono::milliseconds minInterval = std::chrono::milliseconds(40));
  ~TerminalOutput() override;
  void WriteByte(uint16_t address, uint8_t value) override;
  // Draws the last byte now and ends the line.
  void Finish();
  // The line for a port byte (without the leading carriage return), for tests.
  std::string Line(uint8_t portByte) const;

 private:
  const EngineState* state_;
  std::FILE* out_;
  std::chrono::milliseconds minInterval_;
  std::chrono::steady_clock::time_point lastDraw_{};
  uint8_t last_ = 0;
  bool any_ = false;
  bool finished_ = false;
  bool utf8_;
};

// One byte per engine tick into a file ("-" = standard output). A live output (a run in real
// time, where a FIFO may feed another program's lamps) is flushed every 10 ms at most; otherwise
// the bytes are written in large blocks.
class BytesOutput : public platform::PortOutput {
 public:
  explicit BytesOutput(bool live = false) : live_(live) {}
  ~BytesOutput() override;
  bool Open(const std::string& path, std::string* error);
  void WriteByte(uint16_t address, uint8_t value) override;
  bool Close(std::string* error);

 private:
  std::FILE* file_ = nullptr;
  bool isStdout_ = false;
  std::string path_;
  bool failed_ = false;
  bool live_;
  std::chrono::steady_clock::time_point lastFlush_{};
};

// The terminal line, byte files and parallel ports as LampOutputs.
std::unique_ptr<LampOutput> AsLampOutput(std::unique_ptr<platform::PortOutput> output);

// Every write to each of the outputs, in order.
class FanoutOutput : public platform::PortOutput {
 public:
  void Add(std::unique_ptr<platform::PortOutput> output);
  void Add(std::unique_ptr<LampOutput> output);
  void WriteByte(uint16_t address, uint8_t value) override;
  void BeginQuit();
  // Ends every output (terminal line ended, files flushed, lamps off, ports released); false
  // with the first problem met since opening (a failed write, a device that went away).
  bool Close(std::string* error);
  // Ends the terminal view only (its last frame drawn, the terminal as it was), so a closing
  // message can follow it.
  void Finish();
  std::size_t Size() const { return outputs_.size(); }

 private:
  std::vector<std::unique_ptr<LampOutput>> outputs_;
  bool closed_ = false;
};

// What outputs need from the run besides their spec.
struct OutputContext {
  const EngineState* State = nullptr;  // for the terminal line
  // Where the network outputs keep the program's component identifier; null = a fresh one.
  platform::Registry* Settings = nullptr;
  // Set when an output fails mid-run (a USB board unplugged), so the run ends in order.
  std::atomic<bool>* Stop = nullptr;
  ViewKind View = ViewKind::Auto;  // the terminal view; None = no terminal output
};

// A file an output must not write over, and what it is to the user ("the settings file").
struct SparedFile {
  std::filesystem::path Path;  // empty: nothing to spare
  std::string What;
};

// False with a message when a bytes:FILE output names one of `spared` (also through a link):
// opening it would truncate that file for the whole run.
bool OutputsSpare(const std::vector<OutputSpec>& specs, const std::vector<SparedFile>& spared,
                  std::string* error);

// Opens the outputs of the command line, live: the terminal view when none is given, when
// `terminal` is, or when `view` asks for one; never with ViewKind::None. Null with a message
// when one cannot be opened; nothing is left open then.
std::unique_ptr<FanoutOutput> OpenOutputs(const std::vector<OutputSpec>& specs,
                                          const OutputContext& context, std::string* error);
// The same with only the terminal's engine state and view.
std::unique_ptr<FanoutOutput> OpenOutputs(const std::vector<OutputSpec>& specs,
                                          const EngineState* state, std::string* error,
                                          ViewKind view = ViewKind::Auto);

}  // namespace kivrel::host
