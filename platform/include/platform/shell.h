#pragma once
// Opening a link with the user's default program (the shell's "open" verb).
#include <string_view>

namespace platform {

class Shell {
 public:
  virtual ~Shell() = default;
  // Hands the target ("mailto:...", "http://...") to the shell. The result is not reported:
  // a link that cannot be opened is simply not opened.
  virtual void Open(std::string_view target) = 0;
};

}  // namespace platform
