#pragma once
// Message boxes through MessageBoxW: task-modal with no owner, so the box is a top-level dialog
// that disables the thread's windows while it is up.
#include "platform/message_box.h"

namespace platform::win32 {

class Win32MessageBox : public MessageBoxService {
 public:
  void Show(std::string_view text, std::string_view caption, MessageIcon icon) override;
};

}  // namespace platform::win32
