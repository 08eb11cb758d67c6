#pragma once
// A message box service that records what would have been shown and returns at once.
#include <string>
#include <vector>

#include "platform/message_box.h"

namespace platform::fake {

struct ShownMessage {
  std::string Text;
  std::string Caption;
  MessageIcon Icon = MessageIcon::None;
  bool operator==(const ShownMessage&) const = default;
};

class RecordingMessageBox : public MessageBoxService {
 public:
  void Show(std::string_view text, std::string_view caption, MessageIcon icon) override;
  const std::vector<ShownMessage>& Shown() const { return shown_; }
  void Clear() { shown_.clear(); }

 private:
  std::vector<ShownMessage> shown_;
};

}  // namespace platform::fake
