/*
 * Steps through the lamps on the port and prints a line for each step. RunLampTest takes the steps
 * in order from LampTestSteps, writes the byte first, then prints what LampTestLine makes of it
 * and waits. A step's byte has 1 for a lit lamp; inversion is applied only where the byte goes out
 * or is shown as the port's value.
 */
#include "test_lamps.h"

namespace kivrel::host {

std::vector<LampTestStep> LampTestSteps() {
  std::vector<LampTestStep> steps;
  for (int k = 1; k <= 8; ++k) {
    // Lamp 3 gives bit 5, pin 7 and the byte 0x20.
    const int bit = 8 - k;
    steps.push_back({"lamp " + std::to_string(k) + ": data bit " + std::to_string(bit) + " (D" +
                         std::to_string(bit) + "), pin " + std::to_string(bit + 2),
                     static_cast<uint8_t>(1u << bit)});
  }
  steps.push_back({"all eight lamps", 0xFF});
  // This has to stay the last step: RunLampTest ends at the first zero byte without waiting.
  steps.push_back({"no lamp", 0x00});
  return steps;
}

std::string LampTestLine(const LampTestStep& step, bool inverted, bool utf8) {
  std::string line = step.Label;
  // Padding to 34 columns lines the lamps up; a longer label would be kept whole.
  line.resize(std::max<std::size_t>(line.size(), 34), ' ');
  for (int k = 1; k <= 8; ++k) {
    const bool lit = (step.Lamps >> (8 - k)) & 1;
    line += utf8 ? (lit ? "\u25CF " : "\u00B7 ") : (lit ? "O " : ". ");
  }
  // Inverted, 0x20 goes out as 0xDF; the cast drops the upper bits that ~ sets in the promoted
  // int.
  const uint8_t port = inverted ? uint8_t(~step.Lamps) : step.Lamps;
  char hex[48];
  std::snprintf(hex, sizeof hex, " port 0x%02X%s", port, inverted ? " (inverted)" : "");
  return line + hex;
}

bool RunLampTest(platform::PortOutput& port, uint16_t address, bool inverted, std::FILE* out,
                 bool utf8, const std::function<bool()>& wait) {
  bool completed = true;
  for (const LampTestStep& step : LampTestSteps()) {
    port.WriteByte(address, inverted ? uint8_t(~step.Lamps) : step.Lamps);
    std::fprintf(out, "%s\n", LampTestLine(step, inverted, utf8).c_str());
    // Flushed before the wait, so the line is there while its lamp is lit.
    std::fflush(out);
    if (step.Lamps == 0) break;  // the last step: lamps off, nothing to wait for
    if (!wait()) {
      completed = false;
      port.WriteByte(address, inverted ? 0xFF : 0x00);
      std::fprintf(out, "stopped: lamps off\n");
      break;
    }
  }
  return completed;
}

}  // namespace kivrel::host
