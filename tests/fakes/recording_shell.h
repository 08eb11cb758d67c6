#pragma once
// A shell that records the targets it was asked to open and opens nothing.
#include <string>
#include <vector>

#include "platform/shell.h"

namespace platform::fake {

class RecordingShell : public Shell {
 public:
  void Open(std::string_view target) override;
  const std::vector<std::string>& Opened() const { return opened_; }
  void Clear() { opened_.clear(); }

 private:
  std::vector<std::string> opened_;
};

}  // namespace platform::fake
