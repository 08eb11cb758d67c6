/*
 * Answers port access calls from public fields that a test may change between calls, and logs each
 * call.
 */
#include "fakes/recording_port_access.h"

#include <algorithm>

namespace platform::fake {

uint32_t RecordingPortAccess::QueryVersion() {
  calls_.push_back({PortAccessCall::Kind::QueryVersion, {}, InvalidHandle});
  return VersionWord;
}

Handle RecordingPortAccess::OpenDevice(const DeviceOpenRequest& request) {
  // Logs the result given now; changing OpenResult later leaves this entry alone.
  calls_.push_back({PortAccessCall::Kind::OpenDevice, request, OpenResult});
  return OpenResult;
}

void RecordingPortAccess::CloseDevice(Handle handle) {
  // The handle is not matched against earlier opens, so an unpaired close shows up in the log.
  calls_.push_back({PortAccessCall::Kind::CloseDevice, {}, handle});
}

bool RecordingPortAccess::OpenPortLibrary() {
  calls_.push_back({PortAccessCall::Kind::OpenPortLibrary, {}, InvalidHandle});
  return PortLibraryResult;
}

void RecordingPortAccess::ClosePortLibrary() {
  calls_.push_back({PortAccessCall::Kind::ClosePortLibrary, {}, InvalidHandle});
}

int RecordingPortAccess::Count(PortAccessCall::Kind kind) const {
  return static_cast<int>(std::count_if(
      calls_.begin(), calls_.end(), [kind](const PortAccessCall& c) { return c.What == kind; }));
}

}  // namespace platform::fake
