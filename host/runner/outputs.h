#pragma once
// Where the engine's port writes go on Linux: the terminal, a parallel port (ppdev or
// /dev/port), a byte file; several at once through a fan-out. All are platform::PortOutput, the
// same interface the plug-in writes its port through.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "command_line.h"
#include "engine_state.h"
#include "platform/port_output.h"

namespace kivrel::host {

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

// Every write to each of the outputs, in order.
class FanoutOutput : public platform::PortOutput {
 public:
  void Add(std::unique_ptr<platform::PortOutput> output);
  void WriteByte(uint16_t address, uint8_t value) override;
  // Ends every output (terminal line ended, files flushed, ports released); false with the
  // first problem met since opening (a failed write, a file that could not be flushed).
  bool Close(std::string* error);
  std::size_t Size() const { return outputs_.size(); }

 private:
  std::vector<std::unique_ptr<platform::PortOutput>> outputs_;
};

// Opens the outputs of the command line (terminal when none is given), live. Null with a message
// when one cannot be opened; nothing is left open then.
std::unique_ptr<FanoutOutput> OpenOutputs(const std::vector<OutputSpec>& specs,
                                          const EngineState* state, std::string* error);

}  // namespace kivrel::host
