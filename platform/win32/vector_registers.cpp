#include "platform/win32/vector_registers.h"

#include "platform/vector_registers.h"

namespace platform {
namespace win32 {

FeatureQuery SystemFeatureQuery() {
  // The ANSI name: the wide one may be a stub on the oldest systems, where this answer matters.
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  if (kernel == nullptr) return nullptr;
  return reinterpret_cast<FeatureQuery>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "IsProcessorFeaturePresent")));
}

bool KeepsSse2Registers(FeatureQuery query) {
  // The system answers yes only when the processor has SSE2 and the system saves its registers;
  // a system that does not know the feature answers no.
  return query != nullptr && query(PF_XMMI64_INSTRUCTIONS_AVAILABLE) != FALSE;
}

}  // namespace win32

bool SystemKeepsSseRegisters() { return win32::KeepsSse2Registers(win32::SystemFeatureQuery()); }

}  // namespace platform
