// The Linux runner of the lamp engine: `kivrel play | listen | analyze | simulate | demo`.
#include <cstdio>
#include <string>
#include <vector>

#include "analyze.h"
#include "command_line.h"

namespace {

using namespace kivrel::host;

int RunAnalyze(const CommandLine& line) {
  AnalyzeSummary summary;
  std::string error;
  if (!AnalyzeFile(line.Input, line.Out, line.FrameMs, &summary, &error)) {
    std::fprintf(stderr, "kivrel analyze: %s\n", error.c_str());
    return ExitFailure;
  }
  return ExitOk;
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
    case Command::Help:
      std::fputs(HelpText(line.HelpTopic).c_str(), stdout);
      return ExitOk;
    case Command::Analyze:
      return RunAnalyze(line);
    default:
      std::fprintf(stderr, "kivrel: this command is not available yet\n");
      return ExitFailure;
  }
}
