// The command-line parser on any arguments (the input split at NUL bytes): it answers every one
// with a command or an error and its usage line, and what it accepts is within the documented
// ranges.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "command_line.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace kivrel::host;
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[i]);
    }
  }
  if (size == 0) args.clear();
  const ParseResult r = ParseCommandLine(args);
  if (!r.Ok) {
    FUZZ_CHECK(!r.Error.empty());
    return 0;
  }
  const CommandLine& line = r.Line;
  FUZZ_CHECK(line.FrameMs >= 1 && line.FrameMs <= 1000);
  FUZZ_CHECK(line.StepMs >= 50 && line.StepMs <= 10000);
  FUZZ_CHECK(line.WebAt.Port >= 0 && line.WebAt.Port <= 65535);
  if (line.Cmd == Command::Analyze) FUZZ_CHECK(!line.Input.empty() && !line.Out.empty());
  if (line.Cmd == Command::Simulate) FUZZ_CHECK(!line.Settings.empty() && !line.Spectrum.empty());
  if (line.Cmd == Command::Help) FUZZ_CHECK(!HelpText(line.HelpTopic).empty());
  return 0;
}
