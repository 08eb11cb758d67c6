/*
 * Copies each target, so the record outlives the caller's text.
 */
#include "fakes/recording_shell.h"

namespace platform::fake {

void RecordingShell::Open(std::string_view target) { opened_.emplace_back(target); }

}  // namespace platform::fake
