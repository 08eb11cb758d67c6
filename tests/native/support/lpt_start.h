#pragma once
// The two ways the companion's port connection starts on the fake system: through the driver's
// device (the NT family with the service registered and running, so the device opens at once) or
// with port instructions (the 9x family, no device).
#include "fakes/fake_lpt_system.h"

namespace kivrel_test {

inline void PrepareLptStart(platform::fake::FakeLptSystem& sys, bool throughDevice) {
  if (throughDevice) {
    sys.DriverRunning = true;
    sys.ServiceRegistered = true;
  } else {
    sys.PlatformId = 1;
  }
}

}  // namespace kivrel_test
