#pragma once
// A port output that records every byte and the address it went to.
#include <cstdint>
#include <vector>

#include "platform/port_output.h"

namespace platform::fake {

struct PortWrite {
  uint16_t Address;
  uint8_t Value;
  bool operator==(const PortWrite&) const = default;
};

class RecordingPortOutput : public PortOutput {
 public:
  void WriteByte(uint16_t address, uint8_t value) override;
  const std::vector<PortWrite>& Writes() const { return writes_; }
  void Clear() { writes_.clear(); }

 private:
  std::vector<PortWrite> writes_;
};

}  // namespace platform::fake
