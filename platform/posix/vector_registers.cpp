#include "platform/vector_registers.h"

namespace platform {

// Every Linux kernel this program builds for saves them (x86-64 has them in its base, and 32-bit
// kernels have saved them since FXSR support came in 2.4).
bool SystemKeepsSseRegisters() { return true; }

}  // namespace platform
