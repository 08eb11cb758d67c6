#pragma once
// Modal message boxes. The Win32 backend calls MessageBoxW with the UTF-8 texts converted to
// UTF-16; tests record what would have been shown.
#include <string>
#include <string_view>

namespace platform {

enum class MessageIcon { None, Information, Warning, Error };

class MessageBoxService {
 public:
  virtual ~MessageBoxService() = default;
  // Shows text (UTF-8) with an OK button and returns when it is dismissed.
  virtual void Show(std::string_view text, std::string_view caption, MessageIcon icon) = 0;
};

}  // namespace platform
