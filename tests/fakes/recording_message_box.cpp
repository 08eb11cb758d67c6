/*
 * Copies text and caption, so a recorded message outlives the caller's strings.
 */
#include "fakes/recording_message_box.h"

namespace platform::fake {

void RecordingMessageBox::Show(std::string_view text, std::string_view caption, MessageIcon icon) {
  shown_.push_back({std::string(text), std::string(caption), icon});
}

}  // namespace platform::fake
