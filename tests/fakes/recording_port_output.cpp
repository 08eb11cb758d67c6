/*
 * Appends each address and byte in call order, repeats included.
 */
#include "fakes/recording_port_output.h"

namespace platform::fake {

void RecordingPortOutput::WriteByte(uint16_t address, uint8_t value) {
  writes_.push_back({address, value});
}

}  // namespace platform::fake
